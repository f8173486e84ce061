// A driver around the dialogs for their tests: the settings as the test gives them, written
// to the real settings file in a temporary configuration folder and checked by the real
// check; a real virtual card; a given number of tokens; every output line and message box
// recorded.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "benchcore/agdi.h"
#include "benchcore/driver_settings.h"
#include "dialogs/setup_logic.h"
#include "platform/testing/temp_dir.h"

namespace benchcore::dialogs::testing {

struct Box {
  std::string text;
  std::string caption;
  uint32_t flags;
};

class CFakeSetupServices : public CSetupServices {
 public:
  kv::platform::testing::TempDir configHome;
  kv::platform::testing::ScopedEnv configVariable{"XDG_CONFIG_HOME", configHome.Path().string()};
  DriverSettings settings;
  int writes = 0;
  KV520::CDebuggerVfs card{0};
  int tokens = 0;
  uint32_t enumCode = 0;
  uint32_t verifyCode = 0;
  std::vector<std::pair<int, std::string>> verified;
  bool editSucceeds = false;
  std::function<void(const std::string&)> whileEditing;  // the image program's work
  std::vector<std::string> edited;
  std::vector<std::string> lines;
  std::vector<Box> boxes;

  DriverSettings ReadSettings() override { return settings; }
  bool WriteSettings(const DriverSettings& values) override {
    settings = values;
    ++writes;
    return benchcore::WriteSettings(values);
  }
  std::string CheckSettings(const DriverSettings& values) override { return benchcore::CheckSettings(values); }
  KV520::CDebuggerVfs& VirtualCard() override { return card; }
  void OutputText(const std::string& line) override { lines.push_back(line); }
  int MessageBox(const std::string& text, const std::string& caption, uint32_t flags) override {
    boxes.push_back({text, caption, flags});
    return AG_DIALOG_OK;
  }
  uint32_t EnumDevices(int& count) override {
    count = enumCode == 0 ? tokens : 0;
    return enumCode;
  }
  uint32_t VerifyDevPin(int device, const std::string& pin) override {
    verified.emplace_back(device, pin);
    return verifyCode;
  }
  bool EditImage(const std::string& path, std::string& why) override {
    edited.push_back(path);
    if (!editSucceeds) why = "no program is registered for image files (application/x-kvvfs-document)";
    if (editSucceeds && whileEditing) whileEditing(path);
    return editSucceeds;
  }
};

// Writes an image with folder 3F02 (holding 0002) below the root.
inline void WriteImageWithFolders(const std::filesystem::path& path) {
  KV520::CDebuggerVfs image(0);
  image.CreateFolder(0x3F02, 2048);
  image.ChangeDir("\\3F02");
  image.CreateFolder(0x0002, 512);
  image.Save(path.c_str());
}

}  // namespace benchcore::dialogs::testing
