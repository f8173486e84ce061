// Device-change notifications on folders of a temporary tree that stand for /dev and the
// emulated tokens' runtime folder.
#include "platform/device_watch.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <fstream>

#include "platform/testing/temp_dir.h"

namespace kv::platform {
namespace {

namespace fs = std::filesystem;

// Collects changes as "+name" / "-name" until there is one (or 10 s of silence).
std::vector<std::string> NextChanges(DeviceWatcher& watcher) {
  std::vector<std::string> seen;
  pollfd p{watcher.Fd(), POLLIN, 0};
  while (seen.empty() && ::poll(&p, 1, 10000) > 0) {
    for (const DeviceChange& c : watcher.ReadChanges()) {
      std::string change(1, c.kind == DeviceChangeKind::Arrival ? '+' : '-');
      seen.push_back(change.append(c.path.filename().string()));
    }
  }
  return seen;
}

void Touch(const fs::path& path) { std::ofstream(path).put('x'); }

class DeviceWatchTest : public ::testing::Test {
 protected:
  testing::TempDir temp_{"device-watch-"};
  fs::path dev_ = temp_.Path() / "dev";
  fs::path run_ = temp_.Path() / "run" / "kv520";
};

TEST_F(DeviceWatchTest, ReportsTokenInterfacesComingAndGoingAndIgnoresOtherNames) {
  fs::create_directories(dev_);
  fs::create_directories(run_);
  Touch(run_ / "kvtoken-0.sock");  // present at the start: no change
  DeviceWatcher watcher(dev_, run_);
  ASSERT_TRUE(watcher.Valid());

  Touch(dev_ / "ttyS0");
  Touch(run_ / "notes.txt");
  Touch(dev_ / "hidraw3");
  EXPECT_EQ(NextChanges(watcher), std::vector<std::string>{"+hidraw3"});

  fs::rename(run_ / "kvtoken-0.sock", temp_.Path() / "kvtoken-0.sock");  // unplugged
  EXPECT_EQ(NextChanges(watcher), std::vector<std::string>{"-kvtoken-0.sock"});
  fs::rename(temp_.Path() / "kvtoken-0.sock", run_ / "kvtoken-0.sock");  // plugged again
  EXPECT_EQ(NextChanges(watcher), std::vector<std::string>{"+kvtoken-0.sock"});
  fs::remove(dev_ / "hidraw3");
  EXPECT_EQ(NextChanges(watcher), std::vector<std::string>{"-hidraw3"});
}

TEST_F(DeviceWatchTest, RuntimeFolderCreatedLaterIsWatchedAndItsTokensReported) {
  fs::create_directories(dev_);
  DeviceWatcher watcher(dev_, run_);  // neither "run" nor "run/kv520" exists yet
  fs::create_directories(run_);  // folders alone are no change
  Touch(run_ / "kvtoken-1.sock");
  EXPECT_EQ(NextChanges(watcher), std::vector<std::string>{"+kvtoken-1.sock"});

  // Removed with its socket and made again, with a socket already in it.
  fs::remove_all(run_);
  EXPECT_EQ(NextChanges(watcher), std::vector<std::string>{"-kvtoken-1.sock"});
  const fs::path staged = temp_.Path() / "staged";
  fs::create_directories(staged);
  Touch(staged / "kvtoken-2.sock");
  fs::rename(staged, run_);
  EXPECT_EQ(NextChanges(watcher), std::vector<std::string>{"+kvtoken-2.sock"});
}

}  // namespace
}  // namespace kv::platform
