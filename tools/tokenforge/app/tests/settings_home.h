// Tokenforge's settings for a test: $XDG_CONFIG_HOME points into a temporary folder whose
// kv520 folder holds tokenforge.ini with the given text, the folder having the given mode.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/testing/temp_dir.h"

namespace kv::tokenforge::testing {

class SettingsHome {
 public:
  explicit SettingsHome(const std::string& ini, std::filesystem::perms mode = std::filesystem::perms(0755)) {
    std::filesystem::create_directories(Folder());
    std::ofstream(Folder() / "tokenforge.ini") << ini;
    std::filesystem::permissions(Folder(), mode);
  }

  std::filesystem::path Folder() const { return config_.Path() / "kv520"; }

 private:
  platform::testing::TempDir config_{"tokenforge-config-"};
  platform::testing::ScopedEnv home_{"XDG_CONFIG_HOME", config_.Path().string()};
};

}  // namespace kv::tokenforge::testing
