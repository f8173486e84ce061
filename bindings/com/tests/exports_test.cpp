// The module shows its four exports and nothing else: its own copy of the device library,
// the automation layer and the C++ runtime helpers stay hidden inside.
#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

// The dynamic symbols `nm` lists with the given option.
std::set<std::string> DynamicSymbols(const std::string& option) {
  const std::string command = std::string("'") + COMSHIM_NM + "' -D " + option + " '" + COMSHIM_MODULE_PATH + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  EXPECT_NE(pipe, nullptr) << command;
  std::set<std::string> names;
  if (!pipe) return names;
  char line[512];
  while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
    std::istringstream fields(line);
    std::string field, last;
    while (fields >> field) last = field;
    names.insert(last.substr(0, last.find('@')));
  }
  return names;
}

TEST(ComshimExports, OnlyTheFourModuleExportsAreDefined) {
  EXPECT_EQ(DynamicSymbols("--defined-only"),
            (std::set<std::string>{"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer", "DllUnregisterServer"}));
}

TEST(ComshimExports, TheModuleImportsNoDeviceFunction) {
  // Every KV function is the module's own copy: it neither imports one (which another
  // loaded library could then supply) nor shows one.
  const std::set<std::string> imported = DynamicSymbols("--undefined-only");
  ASSERT_TRUE(imported.count("malloc")) << "nm listed no imports";
  for (const std::string& name : DynamicSymbols("")) {
    EXPECT_NE(name.rfind("KV", 0), 0u) << name << " is in the module's dynamic symbol table";
  }
}

}  // namespace
