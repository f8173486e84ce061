// Board and BIOS lines from the DMI folder.
#include <gtest/gtest.h>

#include "fixture_tree.h"
#include "sysprobe/system_sections.h"

namespace kv::sysprobe {
namespace {

using testing::FixtureCopy;
using testing::FixturePath;

// These expected BIOS lines are shared by the first and third tests.
constexpr char kBiosLines[] =
    "BIOS信息:\tVersion:\tA.C0\r\n"
    "\t\tManufacturer:\tAmerican Megatrends International, LLC.\r\n";

TEST(GetBoardBiosReport, ListsTheReadablePropertiesOfBoardAndBios) {
  // The "old" content checks that the report replaces the output rather than appending to it.
  std::string out = "old";
  ASSERT_TRUE(GetBoardBiosReport(out, FixturePath("workstation")));
  // The serial numbers are readable by root only: left out. The BIOS version loses its
  // trailing blanks.
  EXPECT_EQ(out, std::string("主板信息:\tVersion:\t1.02\r\n"
                             "\t\tManufacturer:\tMicro-Star International Co., Ltd.\r\n"
                             "\t\tProduct:\tMAG B550 TOMAHAWK (MS-7C91)\r\n") +
                     kBiosLines);
}

// Per the expectations below, an empty board value still gets its line and a board serial keeps
// its blanks, while a BIOS value made only of blanks and tabs is dropped. product_serial appears
// under the BIOS lines.
TEST(GetBoardBiosReport, WritesEmptyBoardValuesButDropsEmptyBiosValues) {
  FixtureCopy tree("workstation");
  tree.Remove("sys/class/dmi/id/board_version");  // the first property missing: no tab before the next
  tree.Write("sys/class/dmi/id/board_name", "\n");
  tree.Write("sys/class/dmi/id/board_serial", "  \n");
  tree.Write("sys/class/dmi/id/bios_vendor", " \t\n");
  tree.Write("sys/class/dmi/id/product_serial", "SN-42\n");
  std::string out;
  ASSERT_TRUE(GetBoardBiosReport(out, tree.Root()));
  EXPECT_EQ(out,
            "主板信息:\t\t\tManufacturer:\tMicro-Star International Co., Ltd.\r\n"
            "\t\tProduct:\t\r\n"
            "\t\tSerialNumber:\t  \r\n"
            "BIOS信息:\tVersion:\tA.C0\r\n"
            "\t\tSerialNumber:\tSN-42\r\n");
}

TEST(GetBoardBiosReport, WithoutABoardOnlyTheBiosLines) {
  FixtureCopy tree("workstation");
  // With all three board files removed, no board heading appears at all, only the BIOS lines.
  for (const char* file : {"board_version", "board_vendor", "board_name"}) tree.Remove(std::string("sys/class/dmi/id/") + file);
  std::string out;
  ASSERT_TRUE(GetBoardBiosReport(out, tree.Root()));
  EXPECT_EQ(out, kBiosLines);
}

TEST(GetBoardBiosReport, AMachineWithoutDmiHasNoSection) {
  FixtureCopy tree("workstation");
  // The whole DMI folder is removed, so the output must come back empty (not "old") and the call
  // must return false.
  tree.Remove("sys/class/dmi");
  std::string out = "old";
  EXPECT_FALSE(GetBoardBiosReport(out, tree.Root()));
  EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace kv::sysprobe
