// Wayland displays for the tests of the window programs' start: a socket that takes
// connections, as a compositor's does, and the socket file of one that has gone.
//
//   kv::ui::testing::WaylandSockets wayland;
//   ... WAYLAND_DISPLAY=wayland-live, XDG_RUNTIME_DIR=wayland.Folder() ...
#pragma once

#include <string>

#include "platform/testing/temp_dir.h"
#include "platform/unique_fd.h"

namespace kv::ui::testing {

class WaylandSockets {
 public:
  // The sockets "wayland-live" (listening) and "wayland-stale" (bound, no one listens).
  WaylandSockets();

  // The folder of the sockets by a short path whatever TMPDIR is (a socket's path has at
  // most 107 characters): /proc/<pid>/fd/<n>, which this process and the programs it
  // starts can use.
  std::string Folder() const;

 private:
  platform::testing::TempDir folder_{"wayland-"};
  platform::UniqueFd folderFd_;
  platform::UniqueFd live_;
};

}  // namespace kv::ui::testing
