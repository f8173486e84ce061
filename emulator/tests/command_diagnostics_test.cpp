// The diagnostics test aids: parsing an injected failure, failing exactly the chosen
// command of a token, and the command log (which never holds a PIN).
#include "emulator/command_diagnostics.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "emulator/emulated_token.h"
#include "platform/testing/temp_dir.h"

namespace {

using kv::emulator::CommandDiagnostics;
using kv::emulator::InjectedFailure;
using kv::emulator::ParseInjectedFailure;
using Bytes = std::vector<uint8_t>;

TEST(CommandDiagnostics, ParsesInjectedFailures) {
  const auto ok = ParseInjectedFailure("D6:40:65e0");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->ins, 0xD6);
  EXPECT_EQ(ok->occurrence, 40u);
  EXPECT_EQ(ok->statusWord, 0x65E0);
  for (const char* bad : {"", "d6", "d6:40", "d6:0:65e0", "d:1:65e0", "d6:1:65e", "d6:x:65e0", "g6:1:65e0",
                          "d6:1:65e0:", "d6:-1:65e0", "d6:1234567890:65e0"})
    EXPECT_FALSE(ParseInjectedFailure(bad)) << bad;
}

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(CommandDiagnostics, FailsOnlyTheChosenCommandAndLogsWithoutPins) {
  kv::platform::testing::TempDir temp("diag-");
  CommandDiagnostics diagnostics(temp.Path(), InjectedFailure{0xD6, 2, 0x65E0}, true);
  const Bytes write = {0x00, 0xD6, 0x0C, 0xAB, 0x0D, 0x00, 0x00, 0x00, 0x09, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  const Bytes verify = {0x00, 0x20, 0x01, 0x00, 0x08, 0x00, '4', '0', '9', '6', '1', '3', '7', '5'};
  const Bytes select = {0x00, 0xA4, 0x00, 0x3F, 0x00, 0x00};

  EXPECT_FALSE(diagnostics.InjectedAnswer(write));   // the first write runs
  EXPECT_FALSE(diagnostics.InjectedAnswer(select));  // other instructions do not count
  const auto injected = diagnostics.InjectedAnswer(write);
  ASSERT_TRUE(injected);
  EXPECT_EQ(injected->sw, 0x65E0);
  EXPECT_TRUE(injected->data.empty());
  EXPECT_FALSE(diagnostics.InjectedAnswer(write));  // once only

  diagnostics.Log(write, *injected);
  diagnostics.Log(verify, kv::emulator::CardResponse::Status(0x9000));
  diagnostics.Log(select, kv::emulator::CardResponse::Status(0x6A82));
  EXPECT_EQ(ReadAll(temp.Path() / "commands.log"),
            "d6 0c ab 13 0000090001020304 65e0\n"
            "20 01 00 8 - 9000\n"
            "a4 00 3f 0 - 6a82\n");
}

TEST(CommandDiagnostics, ATokenWithoutDiagnosticsIgnoresTheAids) {
  kv::platform::testing::TempDir temp("diag-");
  kv::emulator::TokenOptions options;
  options.injectedFailure = InjectedFailure{0xA4, 1, 0x65E0};
  options.commandLog = true;
  kv::emulator::EmulatedToken token(temp.Path(), nullptr, options);
  kv::emulator::TokenSession session;
  const Bytes select = {0x00, 0xA4, 0x00, 0x3F, 0x00, 0x00};
  EXPECT_EQ(token.Process(select, session).sw, 0x9000);
  EXPECT_FALSE(std::filesystem::exists(temp.Path() / "commands.log"));

  options.diagnostics = true;
  kv::platform::testing::TempDir other("diag-");
  kv::emulator::EmulatedToken tested(other.Path(), nullptr, options);
  EXPECT_EQ(tested.Process(select, session).sw, 0x65E0);
  EXPECT_EQ(tested.Process(select, session).sw, 0x9000);
  EXPECT_EQ(ReadAll(other.Path() / "commands.log"), "a4 00 3f 0 - 65e0\na4 00 3f 0 - 9000\n");
}

}  // namespace
