// Private data, configuration, state, cache, runtime, registry and temporary folders for a
// test program.
#include "platform/testing/private_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>

#include "platform/runtime_folders.h"
#include "platform/testing/other_users.h"

namespace kv::platform::testing {
namespace {

namespace fs = std::filesystem;

// The longest TempBase() the program's folder goes in. The kit keeps many paths in fields
// of 260 bytes (as Windows does) or 288 (the device paths of tokens), and the tests make
// their files and tokens some folders below this one: below a deeper $TMPDIR, they would
// see the kit pass over them.
constexpr size_t kLongestBase = 100;

// The temporary folder a test program's main gives its tests. A process that runs the main
// again below it (a death test's child) finds it in $TMPDIR and makes its folder there,
// however deep, so that whatever that process leaves goes with its parent's folder.
constexpr const char* kProgramTempVariable = "KV520_TEST_PROGRAM_TMPDIR";

// Where the program's folder goes: TempBase(), or /tmp where TempBase() is deeper than the
// tests leave room for (unless it is the folder of the test program that started this one).
fs::path Base() {
  const fs::path base = TempBase();
  const char* parent = std::getenv(kProgramTempVariable);
  if (base.string().size() <= kLongestBase || (parent != nullptr && base == parent)) return base;
  return "/tmp";
}

// The program's folder: under Base(), owner-only. Root's is one the other users can pass
// through, under Base() when they reach it there, else under /tmp; where they reach
// neither, the tests that play them skip.
std::unique_ptr<TempDir> MakeHome() {
  if (::geteuid() == 0) {
    for (const fs::path& base : {Base(), fs::path("/tmp")}) {
      try {
        auto home = std::make_unique<TempDir>("kv520-test-home-", base);
        if (::chmod(home->Path().c_str(), 0711) == 0 && OthersReach(home->Path())) return home;
      } catch (const std::exception&) {
        // no folder can be made there: the next place
      }
    }
  }
  return std::make_unique<TempDir>("kv520-test-home-", Base());
}

}  // namespace

PrivateFolders::PrivateFolders() : home_(MakeHome()) {
  const fs::path& home = home_->Path();
  for (const char* folder : {"home", "data", "config", "state", "cache", "runtime", "tmp"})
    fs::create_directories(home / folder);
  // The kit uses a runtime folder only when it is its user's alone; the temporary folder is
  // passed through like the program's folder.
  fs::permissions(home / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  struct stat info {};
  if (::stat(home.c_str(), &info) == 0) ::chmod((home / "tmp").c_str(), info.st_mode & 0711);
  const std::pair<const char*, fs::path> replaced[] = {
      {"HOME", home / "home"},
      {"XDG_DATA_HOME", home / "data"},
      {"XDG_CONFIG_HOME", home / "config"},
      {"XDG_STATE_HOME", home / "state"},
      {"XDG_CACHE_HOME", home / "cache"},
      {"XDG_RUNTIME_DIR", home / "runtime"},
      {"KV_REGISTRY_FILE", home / "config/registry.ini"},
      {"TMPDIR", home / "tmp"},
      {kProgramTempVariable, home / "tmp"},
      {kRuntimeDirVariable, {}},
      {kStateDirVariable, {}},
  };
  for (const auto& [name, value] : replaced) variables_.push_back(std::make_unique<ScopedEnv>(name, value.string()));
}

PrivateFolders::~PrivateFolders() {
  variables_.clear();  // TMPDIR is the user's again before the folder goes
}

}  // namespace kv::platform::testing
