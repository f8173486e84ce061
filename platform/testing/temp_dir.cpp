// Temporary folders and environment variables for tests.
#include "platform/testing/temp_dir.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace kv::platform::testing {

// $TMPDIR counts only when it is an absolute path; unset, empty or relative gives /tmp.
std::filesystem::path TempBase() {
  const char* base = std::getenv("TMPDIR");
  return base && base[0] == '/' ? base : "/tmp";
}

TempDir::TempDir(const std::string& prefix, const std::filesystem::path& base) {
  // An empty base means TempBase(); mkdtemp replaces the six X's with a unique suffix.
  std::string pattern = ((base.empty() ? TempBase() : base) / (prefix + "XXXXXX")).string();
  // mkdtemp writes into its argument, so it gets a writable, null-terminated copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("cannot create " + pattern);
  path_ = buffer.data();
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(std::string name, const std::string& value) : name_(std::move(name)) {
  if (const char* old = std::getenv(name_.c_str())) {
    hadValue_ = true;
    oldValue_ = old;
  }
  // An empty value removes the variable rather than setting it to an empty string.
  if (value.empty())
    ::unsetenv(name_.c_str());
  else
    ::setenv(name_.c_str(), value.c_str(), 1);
}

// Puts back the value seen at construction, or removes the variable; ScopedEnvs on one name must
// end in reverse order of their making.
ScopedEnv::~ScopedEnv() {
  if (hadValue_)
    ::setenv(name_.c_str(), oldValue_.c_str(), 1);
  else
    ::unsetenv(name_.c_str());
}

// Pads base with folders of 'd's so that base/…/name has exactly `length` characters, which must
// be at least the length of base/name. Each folder adds its name plus one separator, and no name
// is longer than 100. For 102 extra characters, the first part is cut from 100 to 99 so that no
// one-character remainder is left; it takes 100, and "/d" takes the last 2.
std::filesystem::path PathOfLength(std::filesystem::path base, size_t length, const std::string& name) {
  size_t extra = length - (base / name).string().size();
  while (extra > 0) {
    size_t part = std::min<size_t>(extra - 1, 100);
    if (extra - (part + 1) == 1) --part;  // no folder of an empty name is left over
    base /= std::string(part, 'd');
    extra -= part + 1;
  }
  // The padding folders are made; the file named last is not.
  std::filesystem::create_directories(base);
  return base / name;
}

}  // namespace kv::platform::testing
