// Device-change notifications from inotify.
#include "platform/device_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <system_error>

#include "platform/hid_emulated.h"
#include "platform/runtime_folders.h"

namespace kv::platform {
namespace {

// IN_ONLYDIR makes the watch fail where the path is not a directory, which Arm handles like a
// missing folder.
constexpr uint32_t kFolderEvents = IN_CREATE | IN_MOVED_TO | IN_ATTRIB | IN_DELETE | IN_MOVED_FROM |
                                   IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// At a parent only arrivals and its own removal matter: they are what can bring the missing folder
// into being.
constexpr uint32_t kParentEvents = IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// A bare "hidraw" is refused; at least one character must follow.
bool IsHidrawNode(const std::string& name) { return name.rfind("hidraw", 0) == 0 && name.size() > 6; }
bool IsTokenSocket(const std::string& name) { return EmulatedTokenIndex(name).has_value(); }

}  // namespace

DeviceWatcher::DeviceWatcher(std::filesystem::path deviceFolder, std::filesystem::path runtimeFolder)
    : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  folders_.push_back(Folder{std::move(deviceFolder), IsHidrawNode});
  folders_.push_back(Folder{std::move(runtimeFolder), IsTokenSocket});
  if (!Valid()) return;
  std::vector<DeviceChange> ignored;  // what is present at the start is no change
  for (Folder& folder : folders_) Arm(folder, ignored);
}

DeviceWatcher DeviceWatcher::ForTokens() { return DeviceWatcher("/dev", RuntimeDir()); }

void DeviceWatcher::Disarm(Folder& folder) {
  // The other folder may share the watch (same inode): remove it only when unused.
  bool shared = false;
  // inotify gives one watch descriptor per inode, so both folders can hold the same wd, for
  // example while both wait at the same parent.
  for (const Folder& other : folders_) shared = shared || (&other != &folder && other.wd == folder.wd);
  if (folder.wd >= 0 && !shared) ::inotify_rm_watch(fd_.Get(), folder.wd);
  folder.wd = -1;
  folder.armed = false;
}

void DeviceWatcher::Arm(Folder& folder, std::vector<DeviceChange>& changes) {
  Disarm(folder);
  // IN_MASK_ADD adds these events to a watch the other folder may share, instead of replacing its
  // mask.
  folder.wd = ::inotify_add_watch(fd_.Get(), folder.path.c_str(), kFolderEvents | IN_MASK_ADD);
  if (folder.wd >= 0) {
    folder.armed = true;
    std::error_code error;
    // The listing comes after the watch exists, so an entry created in between is reported,
    // perhaps twice, rather than missed.
    for (std::filesystem::directory_iterator entry(folder.path, error), end; !error && entry != end;
         entry.increment(error)) {
      if (folder.isInterface(entry->path().filename().string()))
        changes.push_back({DeviceChangeKind::Arrival, entry->path()});
    }
    return;
  }
  // Missing: wait at the nearest parent that exists.
  for (std::filesystem::path parent = folder.path.parent_path(); !parent.empty(); parent = parent.parent_path()) {
    folder.wd = ::inotify_add_watch(fd_.Get(), parent.c_str(), kParentEvents | IN_MASK_ADD);
    if (folder.wd >= 0 || parent == parent.root_path()) return;
  }
}

std::vector<DeviceChange> DeviceWatcher::ReadChanges() {
  std::vector<DeviceChange> changes;
  if (!Valid()) return changes;
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(fd_.Get(), buffer, sizeof buffer);
    if (got <= 0) break;  // EAGAIN: nothing more waits
    std::vector<Folder*> toArm;
    for (ssize_t offset = 0; offset < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
      // Each record is the header plus `len` bytes of a NUL-padded name.
      offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      const std::string name = event->len > 0 ? std::string(event->name) : std::string();
      for (Folder& folder : folders_) {
        if (folder.wd != event->wd) continue;
        // Something appeared on the way to a missing folder, or the folder went.
        if (!folder.armed || (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED))) {
          if (std::find(toArm.begin(), toArm.end(), &folder) == toArm.end()) toArm.push_back(&folder);
        } else if (!name.empty() && folder.isInterface(name)) {
          const bool gone = (event->mask & (IN_DELETE | IN_MOVED_FROM)) != 0;
          changes.push_back({gone ? DeviceChangeKind::Removal : DeviceChangeKind::Arrival, folder.path / name});
        }
      }
    }
    // Re-armed after the buffer is parsed, and Arm reports the entries already present as
    // arrivals.
    for (Folder* folder : toArm) Arm(*folder, changes);
  }
  return changes;
}

}  // namespace kv::platform
