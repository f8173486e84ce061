// The whole report on fixture trees: pieces, banners and their order.
#include <gtest/gtest.h>

#include "emulator/testing/token_daemon.h"
#include "fixture_tree.h"
#include "platform/text_codec.h"
#include "scripted_clocks.h"
#include "sysprobe/system_report.h"

namespace kv::sysprobe {
namespace {

using testing::FixtureCopy;
using testing::ScriptedClocks;

// Checks BuildSystemReport's full text on fixture trees, using a recorded CPUID, scripted clocks
// and a token daemon kept alive for each build. FixtureSources packs the fixed processor figures,
// the folders and an optional device library into the ReportSources each fixture test passes in.
// The tests pin the exact system, SDK and USB text and search for the device banner rather than
// fixing its offset. They also drop the board data and the library in turn to show the section
// order holds, rebuild into a used string, and run once on the live machine.
constexpr char kSystemBanner[] = "===================================系统信息=====================================\r\n\r\n";
constexpr char kSdkBanner[] = "\r\n===================================SDK信息=====================================\r\n\r\n";
constexpr char kUsbBanner[] = "\r\n===================================USB信息=====================================\r\n\r\n";
constexpr char kDeviceBanner[] = "\r\n===============================KV520硬件设备信息================================\r\n\r\n";

// A GenuineIntel family 6 model 15 stepping 11 processor.
const RecordedCpuid& Processor() {
  // A function-local static, because ReportSources keeps only its address, so the object must
  // outlive every report built from it.
  static const RecordedCpuid cpuid({{0, {10, 0x756E6547, 0x6C65746E, 0x49656E69}}, {1, {0x06FB, 0, 0, 0}}});
  return cpuid;
}

// The sources keep the caller's clocks by address, so the clocks must outlive the build. With
// withLibrary false, the SDK banner and version line are left out, as the second test checks.
ReportSources FixtureSources(const std::filesystem::path& root, CpuClocks& clocks, bool withLibrary) {
  ReportSources sources;
  sources.root = root;
  sources.cpuid = &Processor();
  sources.clocks = &clocks;
  // These figures reappear in the expected text: 6 as the CPU count, 4096 as 0x1000 for both the
  // page size and the allocation granularity, and the two addresses in lower-case hex.
  sources.processor = {6, 4096, 4096, 0x10000, 0x7FFFFFFFEFFF};
  // The two folders print as the Windows目录 and 系统目录 lines.
  sources.folders = {"/", "/lib/x86_64-linux-gnu"};
  if (withLibrary) sources.deviceLibrary = std::filesystem::path(KV520_32_PATH);
  return sources;
}

TEST(BuildSystemReport, LaysOutTheSectionsUnderTheirBanners) {
  // The banners' lengths in the GBK bytes of the original report: 84, 85, 85 and 86.
  EXPECT_EQ(platform::Utf8ToGbk(kSystemBanner)->size(), 84u);
  EXPECT_EQ(platform::Utf8ToGbk(kSdkBanner)->size(), 85u);
  EXPECT_EQ(platform::Utf8ToGbk(kUsbBanner)->size(), 85u);
  EXPECT_EQ(platform::Utf8ToGbk(kDeviceBanner)->size(), 86u);
  // The daemon's argument matches the device count the report prints: one here, hence "设备数量：\t1".
  emulator::testing::TokenDaemon daemon(1);
  ScriptedClocks clocks;
  std::string report;
  BuildSystemReport(report, FixtureSources(testing::FixturePath("workstation"), clocks, true));
  const std::string system =
      std::string(kSystemBanner) +
      "OS 版本：\tDebian GNU/Linux  12 (bookworm) Version 6.1.0-18-amd64 Build #1 SMP PREEMPT_DYNAMIC Debian "
      "6.1.76-1 (2024-02-01)\r\n\r\n"
      "CPU类型:\t\tGenuineIntel Unknown P6 family Family 6 Model 15 Step 11 CPU SPEED:2940MHz\r\n"
      "CPU数量:\t\t6\r\n页面大小:\t0x1000\r\n虚存分配粒度:\t0x1000\r\n最小程序地址:\t0x10000\r\n最大程序地址:\t0x7fffffffefff\r\n"
      "总的物理内存:\t15921.79MB\r\n可用物理内存:\t10286.00MB\r\n总的虚拟内存:\t134217728.00MB\r\n"
      "可用虚拟内存:\t134217216.00MB\r\n总的分页文件:\t977.00MB\r\n可用分页文件:\t976.00MB\r\n"
      "Windows目录:\t/\r\n系统目录:\t/lib/x86_64-linux-gnu\r\n"
      "主板信息:\tVersion:\t1.02\r\n\t\tManufacturer:\tMicro-Star International Co., Ltd.\r\n"
      "\t\tProduct:\tMAG B550 TOMAHAWK (MS-7C91)\r\n"
      "BIOS信息:\tVersion:\tA.C0\r\n\t\tManufacturer:\tAmerican Megatrends International, LLC.\r\n" +
      kSdkBanner + "文件版本：\t1.0.0.0\r\n" + kUsbBanner + "找到USB控制器:1\r\n";
  // Only the prefix up to the USB count line is compared; the rest of the USB section and most of
  // the device section are not pinned.
  EXPECT_EQ(report.substr(0, system.size()), system);
  // The device banner is searched for because the unpinned USB text before it has no fixed length.
  const auto devices = report.find(kDeviceBanner);
  ASSERT_NE(devices, std::string::npos);
  const std::string tokens = "设备数量：\t1\r\n\r\n设备0:\t\t设备类型\t\t:加密锁\r\n";
  EXPECT_EQ(report.substr(devices + std::string(kDeviceBanner).size(), tokens.size()), tokens);
}

TEST(BuildSystemReport, LeavesOutBoardAndSdkPiecesThatCannotBeRead) {
  emulator::testing::TokenDaemon daemon(1);
  struct Case {
    bool dmi, library;
  };
  for (const Case c : {Case{true, true}, Case{false, true}, Case{true, false}, Case{false, false}}) {
    FixtureCopy tree("workstation");
    // A fresh copy per case keeps removals from leaking into later cases; removing sys/class/dmi
    // must drop both the board and BIOS lines.
    if (!c.dmi) tree.Remove("sys/class/dmi");
    ScriptedClocks clocks;
    std::string report;
    BuildSystemReport(report, FixtureSources(tree.Root(), clocks, c.library));
    const auto position = [&](const std::string& text) { return report.find(text); };
    const auto npos = std::string::npos;
    EXPECT_EQ(position(kSystemBanner), 0u);
    EXPECT_EQ(position("主板信息:") != npos, c.dmi);
    EXPECT_EQ(position("BIOS信息:") != npos, c.dmi);
    EXPECT_EQ(position(kSdkBanner) != npos, c.library);
    EXPECT_EQ(position("文件版本：") != npos, c.library);
    // The system folder line, then the optional pieces, then USB, then the tokens.
    const std::string beforeUsb = c.library ? "文件版本：\t1.0.0.0\r\n" : (c.dmi ? "LLC.\r\n" : "系统目录:\t/lib/x86_64-linux-gnu\r\n");
    // The text just before the USB banner is the last optional piece present: the SDK version
    // line, else the end of the BIOS manufacturer line, else the system folder line. For example,
    // dmi true with library false expects "LLC.\r\n" followed by the banner. The streamed flags
    // name a failing case.
    EXPECT_NE(position(beforeUsb + kUsbBanner), npos) << c.dmi << c.library;
    EXPECT_LT(position(kUsbBanner), position(kDeviceBanner));
  }
}

// The second build starts from "old", so an equal result shows that building replaces the string
// and repeats the same text from the same sources and clocks.
TEST(BuildSystemReport, RefreshingGivesTheSameReport) {
  emulator::testing::TokenDaemon daemon(2);
  ScriptedClocks clocks;
  const ReportSources sources = FixtureSources(testing::FixturePath("workstation"), clocks, true);
  std::string first, second = "old";
  BuildSystemReport(first, sources);
  BuildSystemReport(second, sources);
  EXPECT_EQ(first, second);
}

// Live values vary, so only labels are checked; the device count of one comes from the daemon
// started here.
TEST(BuildSystemReport, DescribesThisMachine) {
  emulator::testing::TokenDaemon daemon(1);
  const LiveCpuid cpuid;
  LiveCpuClocks clocks;
  std::string report;
  BuildSystemReport(report, ReportSources::Live(cpuid, clocks));
  EXPECT_EQ(report.rfind(kSystemBanner, 0), 0u);
  EXPECT_NE(report.find("OS 版本：\t"), std::string::npos);
  EXPECT_NE(report.find("CPU类型:\t\t"), std::string::npos);
  EXPECT_NE(report.find("总的物理内存:\t"), std::string::npos);
  // The loader finds the build's library through this program's run path.
  EXPECT_NE(report.find(std::string(kSdkBanner) + "文件版本：\t1.0.0.0\r\n" + kUsbBanner), std::string::npos);
  EXPECT_NE(report.find("设备数量：\t1\r\n"), std::string::npos);
}

}  // namespace
}  // namespace kv::sysprobe
