// Wayland sockets for tests: one that takes connections, one whose compositor has gone.
#include "ui/testing/wayland_sockets.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "platform/hid_emulated.h"

namespace kv::ui::testing {

// The folder is opened as an O_PATH descriptor first, so Folder() can name it by that short
// descriptor path.
WaylandSockets::WaylandSockets() : folderFd_(::open(folder_.Path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {
  for (const char* name : {"wayland-live", "wayland-stale"}) {
    platform::UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const platform::SocketAddress address(folder_.Path() / name);
    if (!address || ::bind(socket.Get(), address.Get(), address.Size()) != 0)
      throw std::runtime_error(std::string("cannot make the Wayland socket ") + name);
    // Only "wayland-live" listens and is kept; the stale socket's descriptor closes at the end of
    // its iteration, leaving a socket file that refuses every connection.
    if (std::string(name) == "wayland-live") {
      if (::listen(socket.Get(), 4) != 0) throw std::runtime_error("cannot listen on wayland-live");
      live_ = std::move(socket);
    }
  }
}

std::string WaylandSockets::Folder() const {
  // For example, pid 4242 and descriptor 7 give "/proc/4242/fd/7".
  return "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(folderFd_.Get());
}

}  // namespace kv::ui::testing
