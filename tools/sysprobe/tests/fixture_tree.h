// A writable copy of a fixture tree, for tests that take something away from it.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/testing/temp_dir.h"

namespace kv::sysprobe::testing {

// SYSPROBE_FIXTURES is a compile-time definition that names the fixture folder.
inline std::filesystem::path FixturePath(const std::string& name) {
  return std::filesystem::path(SYSPROBE_FIXTURES) / name;
}

class FixtureCopy {
 public:
  explicit FixtureCopy(const std::string& name) {
    // temp_ is built before this body runs, so Root() already names the temporary folder. Symbolic
    // links are copied as links instead of being followed.
    std::filesystem::copy(FixturePath(name), Root(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
  }
  std::filesystem::path Root() const { return temp_.Path(); }
  // Removes a file or a whole subtree. A path that is not there removes nothing.
  void Remove(const std::string& relative) const { std::filesystem::remove_all(Root() / relative); }
  // Creates any missing parent folders and truncates an existing file before writing.
  void Write(const std::string& relative, const std::string& content) const {
    std::filesystem::create_directories((Root() / relative).parent_path());
    std::ofstream(Root() / relative, std::ios::binary | std::ios::trunc) << content;
  }

 private:
  platform::testing::TempDir temp_{"sysprobe-fixture-"};
};

}  // namespace kv::sysprobe::testing
