// The folders every test program of the kit runs in: data, configuration, state, runtime
// and registry of its own under a temporary folder, so that no test reads or writes the
// user's, and two test programs running at once never share a lock or settings file.
#pragma once

#include <array>
#include <memory>

#include "platform/testing/temp_dir.h"

namespace kv::platform::testing {

class PrivateFolders {
 public:
  PrivateFolders();
  ~PrivateFolders();
  PrivateFolders(const PrivateFolders&) = delete;
  PrivateFolders& operator=(const PrivateFolders&) = delete;

  const std::filesystem::path& Path() const { return home_.Path(); }

 private:
  TempDir home_;
  std::array<std::unique_ptr<ScopedEnv>, 5> variables_;
};

}  // namespace kv::platform::testing
