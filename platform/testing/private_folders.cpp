// Private data, configuration, state, runtime and registry folders for a test program.
#include "platform/testing/private_folders.h"

namespace kv::platform::testing {

PrivateFolders::PrivateFolders() : home_("kv520-test-home-") {
  for (const char* folder : {"data", "config", "state", "runtime"})
    std::filesystem::create_directories(home_.Path() / folder);
  // The kit uses a runtime folder only when it is its user's alone.
  std::filesystem::permissions(home_.Path() / "runtime", std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  variables_ = {
      std::make_unique<ScopedEnv>("XDG_DATA_HOME", (home_.Path() / "data").string()),
      std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", (home_.Path() / "config").string()),
      std::make_unique<ScopedEnv>("XDG_STATE_HOME", (home_.Path() / "state").string()),
      std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", (home_.Path() / "runtime").string()),
      std::make_unique<ScopedEnv>("KV_REGISTRY_FILE", (home_.Path() / "config/registry.ini").string()),
  };
}

PrivateFolders::~PrivateFolders() = default;

}  // namespace kv::platform::testing
