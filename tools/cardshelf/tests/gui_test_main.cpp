// Widget tests run on the offscreen platform with their own data, configuration and
// settings folders, never the user's.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/testing/temp_dir.h"

// Runs every registered test with Qt's data, config and runtime folders and the KV_REGISTRY_FILE
// setting pointed into one temporary home. The runtime folder is narrowed to owner-only access, as
// XDG runtime directories need. Qt defaults to the offscreen platform unless QT_QPA_PLATFORM is
// already set. All variables are set before QApplication is built, so Qt reads the test folders.
int main(int argc, char** argv) {
  kv::platform::testing::TempDir home("cardshelf-gui-");
  for (const char* folder : {"data", "config", "runtime"}) std::filesystem::create_directories(home.Path() / folder);
  std::filesystem::permissions(home.Path() / "runtime", std::filesystem::perms::owner_all);
  kv::platform::testing::ScopedEnv data("XDG_DATA_HOME", (home.Path() / "data").string());
  kv::platform::testing::ScopedEnv config("XDG_CONFIG_HOME", (home.Path() / "config").string());
  kv::platform::testing::ScopedEnv runtime("XDG_RUNTIME_DIR", (home.Path() / "runtime").string());
  kv::platform::testing::ScopedEnv registry("KV_REGISTRY_FILE", (home.Path() / "config/registry.ini").string());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
