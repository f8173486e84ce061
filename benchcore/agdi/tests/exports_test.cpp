// libbenchcore.so exports the twelve driver exports and nothing else.
#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(DriverLibrary, ExportsExactlyTheTwelveDriverExports) {
  const std::set<std::string> exports = {"AG_Init",   "AG_GoStep", "AG_BpInfo",   "AG_BreakFunc",
                                         "AG_MemAcc", "AG_MemAtt", "AG_RegAcc",   "AG_AllReg",
                                         "AG_Serial", "AG_HistFunc", "DllUv3Cap", "EnumUv351"};
  const std::string command = std::string("nm -D --defined-only ") + BENCHCORE_PATH;
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> exported;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    std::istringstream fields(line);
    std::string address, type, name;
    if (fields >> address >> type >> name) exported.insert(name);
  }
  ASSERT_EQ(::pclose(pipe), 0);
  EXPECT_EQ(exported, exports);
}

}  // namespace
