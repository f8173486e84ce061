// The folders every test program of the kit runs in: home, data, configuration, state,
// cache, runtime, registry and temporary folders of its own under one temporary folder,
// removed at the end, so that no test reads or writes the user's, no test leaves anything
// behind in $TMPDIR, and two test programs running at once never share a lock or settings
// file. That folder is made in $TMPDIR, or in /tmp where $TMPDIR lies so deep that the
// paths the tests make would outgrow what the kit's path fields hold.
//
// HOME, the XDG folder variables, KV_REGISTRY_FILE and TMPDIR point into that folder; the kit's
// own folder variables (KV520_RUNTIME_DIR, KV520_STATE_DIR) are unset, so
// that the kit's folders follow the XDG ones. Whatever a test writes under $TMPDIR, even
// after its own TempDir went (a late settings flush) or in a child that never cleans up (a
// death test's child runs this main again, in its parent's $TMPDIR), goes with the folder.
// Run as root, the folder is one the other users
// of other_users.h can pass through (0711), for the tests that play them (see there).
#pragma once

#include <memory>
#include <vector>

#include "platform/testing/temp_dir.h"

namespace kv::platform::testing {

class PrivateFolders {
 public:
  PrivateFolders();
  ~PrivateFolders();
  PrivateFolders(const PrivateFolders&) = delete;
  PrivateFolders& operator=(const PrivateFolders&) = delete;

  const std::filesystem::path& Path() const { return home_->Path(); }

 private:
  std::unique_ptr<TempDir> home_;
  std::vector<std::unique_ptr<ScopedEnv>> variables_;
};

}  // namespace kv::platform::testing
