// The main of every widget test program of the kit: the offscreen platform, and data,
// configuration, runtime and registry folders of the program's own in a temporary folder,
// so that no test reads or writes the user's; then one QApplication and every test.
#include <QApplication>

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/testing/temp_dir.h"

int main(int argc, char** argv) {
  kv::platform::testing::TempDir home("kv520-gui-test-");
  for (const char* folder : {"data", "config", "runtime"}) std::filesystem::create_directories(home.Path() / folder);
  std::filesystem::permissions(home.Path() / "runtime", std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  kv::platform::testing::ScopedEnv data("XDG_DATA_HOME", (home.Path() / "data").string());
  kv::platform::testing::ScopedEnv config("XDG_CONFIG_HOME", (home.Path() / "config").string());
  kv::platform::testing::ScopedEnv runtime("XDG_RUNTIME_DIR", (home.Path() / "runtime").string());
  kv::platform::testing::ScopedEnv registry("KV_REGISTRY_FILE", (home.Path() / "config/registry.ini").string());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
