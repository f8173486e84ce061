// A temporary folder for tests, removed with everything in it on destruction.
#pragma once

#include <filesystem>
#include <string>

namespace kv::platform::testing {

// Where temporary folders go: $TMPDIR when it is an absolute path, else /tmp. Every test
// program's main points $TMPDIR at a folder of the program's own (PrivateFolders).
std::filesystem::path TempBase();

class TempDir {
 public:
  // Creates <base>/<prefix>XXXXXX (owner-only); the base is TempBase() unless given.
  explicit TempDir(const std::string& prefix = "kv520-test-", const std::filesystem::path& base = {});
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Sets an environment variable for the life of the object, then restores the old value.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::string& value);  // value "" unsets it
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  bool hadValue_ = false;
  std::string oldValue_;
};

// A path of exactly `length` characters: `base`, then folders of at most 100 characters
// each (made), then `name` (not made). For tests of paths near a length limit.
std::filesystem::path PathOfLength(std::filesystem::path base, size_t length, const std::string& name);

}  // namespace kv::platform::testing
