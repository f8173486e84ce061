// Device-change notifications: tells when token interfaces appear or go, from inotify on
// the device folder (hidraw nodes of real tokens) and on the runtime folder (sockets of
// emulated tokens). A folder that does not exist yet is waited for from its nearest
// existing parent, and one that is removed is waited for again; when it appears, the
// interfaces already in it are reported as arrivals.
//
//   DeviceWatcher watcher = DeviceWatcher::ForTokens();
//   poll watcher.Fd() for POLLIN (or hand it to an event loop), then:
//   for (const DeviceChange& change : watcher.ReadChanges()) ...
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/unique_fd.h"

namespace kv::platform {

enum class DeviceChangeKind { Arrival, Removal };

struct DeviceChange {
  DeviceChangeKind kind;
  std::filesystem::path path;
};

class DeviceWatcher {
 public:
  // Watches `deviceFolder` for "hidraw*" nodes and `runtimeFolder` for emulated-token
  // sockets ("kvtoken-<n>.sock").
  DeviceWatcher(std::filesystem::path deviceFolder, std::filesystem::path runtimeFolder);
  // "/dev" and RuntimeDir().
  static DeviceWatcher ForTokens();

  DeviceWatcher(DeviceWatcher&&) = default;
  DeviceWatcher& operator=(DeviceWatcher&&) = default;

  // False when the system gave no inotify instance: nothing will ever be reported.
  bool Valid() const { return fd_.Valid(); }
  // Readable (POLLIN) when changes wait to be read.
  int Fd() const { return fd_.Get(); }
  // The changes that happened since the last call, without waiting.
  std::vector<DeviceChange> ReadChanges();

 private:
  struct Folder {
    std::filesystem::path path;
    bool (*isInterface)(const std::string& name);
    int wd = -1;          // watch on the folder itself, or on `waitingAt`
    bool armed = false;   // true: `wd` watches the folder itself
  };

  // Watches the folder, or its nearest existing parent while it is missing. Reports the
  // interfaces of a folder that has just become watched.
  void Arm(Folder& folder, std::vector<DeviceChange>& changes);
  void Disarm(Folder& folder);

  UniqueFd fd_;
  std::vector<Folder> folders_;
};

}  // namespace kv::platform
