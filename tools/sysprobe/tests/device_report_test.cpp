// The token section against emulated tokens from kvtokend.
#include <dirent.h>
#include <gtest/gtest.h>

#include "emulator/testing/token_daemon.h"
#include "emulator/token_hardware.h"
#include "platform/testing/temp_dir.h"
#include "sysprobe/root_files.h"
#include "sysprobe/system_sections.h"

namespace kv::sysprobe {
namespace {

using emulator::TokenHardware;
using emulator::testing::TokenDaemon;

// Each emulated token keeps its state in its own folder "token-<index>" under the daemon's state
// folder.
std::filesystem::path TokenFolder(const TokenDaemon& daemon, int index) {
  return daemon.StateDir() / ("token-" + std::to_string(index));
}

// The lines the section writes for a token that opens.
std::string TokenLines(int index, const TokenHardware& h, const char* type) {
  // The serial prints byte by byte with the low byte first. The customer number prints as eight
  // hex digits and the COS version with a two-digit minor. Each date field prints with two digits,
  // and the free space prints in kilobytes with one decimal.
  std::string lines = Format("\r\n设备%d:", index);
  lines += std::string("\t\t设备类型\t\t:") + type + "\r\n";
  const auto& id = h.serial;
  lines += Format("\t\t硬件ID\t\t:%02x %02x %02x %02x %02x %02x %02x %02x(十六进制,左端为低字节)\r\n", id[0], id[1], id[2],
                  id[3], id[4], id[5], id[6], id[7]);
  lines += Format("\t\t客户号\t\t:0x%08x\r\n", h.customer);
  lines += Format("\t\tCOS版本\t\t:%d.%02d\r\n", h.cosMajor, h.cosMinor);
  const auto& d = h.manufactureDate;
  lines += Format("\t\t生产日期\t\t:%02d年%02d月%02d日 %02d:%02d:%02d\r\n", d[0], d[1], d[2], d[3], d[4], d[5]);
  lines += Format("\t\t卡片可用空间\t:%0.1fK\r\n", h.space / 1024.0);
  return lines;
}

// Counts this process's open descriptors. The directory iterator's own descriptor is counted every
// time, so two counts can be compared.
int OpenDescriptors() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) count += entry.exists() ? 1 : 0;
  return count;
}

TEST(GetDeviceReport, DescribesEveryToken) {
  // The daemon is stopped while each token's hardware file is rewritten and started again
  // afterwards, so the report reads the edited values.
  TokenDaemon daemon(3);
  daemon.Stop();
  // Type 9 is not among the known types and is reported with the text for an unknown type.
  const struct {
    uint8_t type;
    const char* text;
  } types[] = {{1, "身份认证锁"}, {4, "空锁"}, {9, "未知类型"}};
  std::vector<TokenHardware> hardware;
  for (int i = 0; i < 3; ++i) {
    TokenHardware h = emulator::LoadOrCreateHardware(TokenFolder(daemon, i));
    h.deviceType = types[i].type;
    h.customer = 0x00A1B2C3u + i;
    h.cosMajor = 3;
    h.cosMinor = 7;
    h.space = 61988 - 1000 * i;
    h.manufactureDate = {26, 1, 2, 3, 4, 5};
    emulator::SaveHardware(TokenFolder(daemon, i), h);
    hardware.push_back(h);
  }
  daemon.Start();

  std::string out = "old";
  GetDeviceReport(out);
  // The count line uses a full-width colon followed by a tab, unlike the per-token lines.
  std::string expected = "设备数量：\t3\r\n";
  for (int i = 0; i < 3; ++i) expected += TokenLines(i, hardware[i], types[i].text);
  EXPECT_EQ(out, expected);
  EXPECT_NE(out.find("\t\t卡片可用空间\t:60.5K\r\n"), std::string::npos);  // 61988 / 1024
}

TEST(GetDeviceReport, ATokenThatCannotBeOpenedIsReportedAndReleased) {
  // Every token's first device-information command (the one inside the open) fails.
  TokenDaemon daemon(TokenDaemon::Options{2, true, {"--fail-command", "ca:1:6f00"}});
  const int before = OpenDescriptors();
  std::string out;
  GetDeviceReport(out);
  // Each failed token gives an empty line, then its number with the failure text, then another
  // empty line, in place of its details.
  EXPECT_EQ(out, "设备数量：\t2\r\n\r\n设备0:\t\t打开失败！\r\n\r\n\r\n设备1:\t\t打开失败！\r\n\r\n");
  EXPECT_EQ(OpenDescriptors(), before);  // the devices taken by the failed opens are given back

  GetDeviceReport(out);  // the commands that follow answer again
  EXPECT_NE(out.find("\r\n设备1:\t\t设备类型"), std::string::npos) << out;
}

TEST(GetDeviceReport, CountsMoreThanThirtyTwoTokens) {
  TokenDaemon daemon(34);
  std::string out;
  GetDeviceReport(out);
  // rfind from position 0 can match only at the start, so this checks that the report begins with
  // the count of 34.
  EXPECT_EQ(out.rfind("设备数量：\t34\r\n", 0), 0u);
  EXPECT_NE(out.find("\r\n设备33:\t\t设备类型\t\t:加密锁\r\n"), std::string::npos);
}

TEST(GetDeviceReport, NoTokenGivesACountOfZero) {
  platform::testing::TempDir empty;
  // Points the runtime folder at an empty one, so no token daemon is found.
  platform::testing::ScopedEnv runtime("KV520_RUNTIME_DIR", empty.Path().string());
  std::string out = "old";
  GetDeviceReport(out);
  EXPECT_EQ(out, "设备数量：\t0\r\n");
}

}  // namespace
}  // namespace kv::sysprobe
