// benchhost showing the driver's own windows on an X display of the test's own, used from
// the keyboard as a person uses them, the example token program run to its response: the
// session ends with status 0 however the setup dialog was used from the data dialogs
// (cancelled, refreshed, its image edited in Cardshelf, opened again).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cardshelf/file_type_registration.h"
#include "platform/testing/temp_dir.h"
#include "session_runner.h"
#include "ui/testing/x_displays.h"
#include "ui/testing/x_windows.h"

namespace {

using kv::platform::testing::ScopedEnv;
using kv::platform::testing::TempDir;
using kv::ui::testing::kEscape;
using kv::ui::testing::kReturn;
using kv::ui::testing::Key;
using kv::ui::testing::kShiftTab;
using kv::ui::testing::kTab;

const std::string kInput = "KV520 Virtual System Input Data";
const std::string kOutput = "KV520 Virtual System Output Data";
const std::string kSetup = "KV520 Virtual File System Config";
const std::string kCardshelf = "card.kvfs - KV520虚拟文件系统管理器";

// The data dialog's Setup button, from its first field (the image path, focused when it
// opens); Tab from Setup reaches OK.
const std::vector<Key> kToSetup = {kShiftTab, kShiftTab, kReturn};
const std::vector<Key> kOnToOk = {kTab, kReturn};
// The setup dialog's Refresh, from its first field; its modify button, from Refresh (PIN
// and Verify are disabled without a token).
const std::vector<Key> kRefresh = {kShiftTab, kShiftTab, kShiftTab, kReturn};
const std::vector<Key> kRefreshToModify = {kTab, kTab, kTab, kTab, kTab, kTab, kReturn};

// One thing the person does: types into a window, closes one as its title bar's close
// button does, or waits until one has gone.
struct Step {
  enum Action { Type, Close, Gone } action;
  std::string window;
  std::vector<Key> keys;
};

bool Do(kv::ui::testing::XWindows& desk, const Step& step) {
  switch (step.action) {
    case Step::Type:
      return desk.Type(step.window, step.keys);
    case Step::Close:
      return desk.Close(step.window);
    case Step::Gone:
      return desk.WaitUntilShown(step.window, false);
  }
  return false;
}

TEST(DriverWindowsSession, EndsWithStatusZeroHoweverTheSetupDialogWasUsed) {
  kv::ui::testing::PrivateXServer server;
  if (!server.Unavailable().empty()) GTEST_SKIP() << server.Unavailable();
  TempDir home("benchhost-windows-");
  for (const char* folder : {"data", "cache", "state", "runtime", "tokens"})
    std::filesystem::create_directory(home.Path() / folder);
  const ScopedEnv environment[] = {
      {"DISPLAY", server.Name()},
      {"QT_QPA_PLATFORM", "xcb"},
      {"WAYLAND_DISPLAY", ""},
      {"HOME", home.Path().string()},
      {"XDG_DATA_HOME", (home.Path() / "data").string()},
      {"XDG_CACHE_HOME", (home.Path() / "cache").string()},
      {"XDG_STATE_HOME", (home.Path() / "state").string()},
      {"XDG_RUNTIME_DIR", (home.Path() / "runtime").string()},
      {"KV520_RUNTIME_DIR", (home.Path() / "tokens").string()},  // no emulated token
  };
  kv::ui::testing::XWindows desk(server.Name());

  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"without Setup", {{Step::Type, kInput, {kReturn}}, {Step::Type, kOutput, {kReturn}}}},
      {"Setup from the output dialog, cancelled",
       {{Step::Type, kInput, {kReturn}},
        {Step::Type, kOutput, kToSetup},
        {Step::Type, kSetup, {kEscape}},
        {Step::Gone, kSetup, {}},
        {Step::Type, kOutput, kOnToOk}}},
      {"Setup from the output dialog: Refresh, modify in Cardshelf, Cancel",
       {{Step::Type, kInput, {kReturn}},
        {Step::Type, kOutput, kToSetup},
        {Step::Type, kSetup, kRefresh},
        {Step::Type, kSetup, kRefreshToModify},
        {Step::Close, kCardshelf, {}},
        {Step::Gone, kCardshelf, {}},
        {Step::Type, kSetup, {kEscape}},
        {Step::Gone, kSetup, {}},
        {Step::Type, kOutput, kOnToOk}}},
      {"Setup from the input dialog, then twice from the output dialog, each cancelled",
       {{Step::Type, kInput, kToSetup},
        {Step::Type, kSetup, {kEscape}},
        {Step::Gone, kSetup, {}},
        {Step::Type, kInput, kOnToOk},
        {Step::Type, kOutput, kToSetup},
        {Step::Type, kSetup, {kEscape}},
        {Step::Gone, kSetup, {}},
        {Step::Type, kOutput, {kReturn}},  // Setup still has the focus
        {Step::Type, kSetup, {kEscape}},
        {Step::Gone, kSetup, {}},
        {Step::Type, kOutput, kOnToOk}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const benchhost_test::SessionFolder folder;
    // Cardshelf's registration as its start writes it: "modify" starts the program
    // registered for images.
    const kv::cardshelf::RegistrationResult registered = kv::cardshelf::RegisterFileType(
        {home.Path() / "data", folder.ConfigHome()}, CARDSHELF_PROGRAM);
    ASSERT_TRUE(registered.defaultSet);
    benchhost_test::RunningSession session(folder, {"--windows", "--card", folder.CardPath()});
    session.Send(std::string("load ") + KV_HELLO_TOKEN_DIR + "/hello_token.ihx\nreset\ngo\n");
    for (const Step& step : c.steps) {
      SCOPED_TRACE(step.window);
      ASSERT_TRUE(Do(desk, step));
    }
    const benchhost_test::SessionResult result = session.Finish();
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("go -> 0, PC 0x0556\nposted: stop debugging (5)\n"), std::string::npos)
        << result.output;
    EXPECT_TRUE(desk.Titles().empty());
  }
}

}  // namespace
