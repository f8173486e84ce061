// libbenchcore.so exports the twelve driver exports and nothing else.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/testing/library_exports.h"

namespace {

TEST(DriverLibrary, ExportsExactlyTheTwelveDriverExports) {
  const std::set<std::string> exports = {"AG_Init",   "AG_GoStep", "AG_BpInfo",   "AG_BreakFunc",
                                         "AG_MemAcc", "AG_MemAtt", "AG_RegAcc",   "AG_AllReg",
                                         "AG_Serial", "AG_HistFunc", "DllUv3Cap", "EnumUv351"};
  // The set must match exactly: a missing export or any extra exported symbol makes the test fail.
  EXPECT_EQ(kv::platform::testing::ExportedSymbols(BENCHCORE_PATH), exports);
}

}  // namespace
