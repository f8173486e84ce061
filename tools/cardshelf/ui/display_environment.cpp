// Whether the display that Qt is to show windows on is there: named, and answering.
#include "ui/display_environment.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/unique_fd.h"

namespace kv::ui {
namespace {

std::string Value(const EnvironmentLookup& environment, const char* name) {
  const char* value = environment(name);
  return value != nullptr ? value : "";
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(),
                    [](char p, char t) { return std::tolower(static_cast<unsigned char>(t)) == p; });
}

// The window systems that Qt tries for a platform list such as "wayland;xcb" (each entry
// may carry arguments after a colon); `others` when an entry is a platform of another kind.
struct PlatformsTried {
  bool x = false;
  bool wayland = false;
  bool others = false;
};

PlatformsTried Tried(std::string_view platforms) {
  PlatformsTried tried;
  while (!platforms.empty()) {
    const size_t end = std::min(platforms.find(';'), platforms.size());
    const std::string_view entry = platforms.substr(0, end);
    const std::string_view name = entry.substr(0, entry.find(':'));
    platforms.remove_prefix(std::min(end + 1, platforms.size()));
    if (name.empty()) continue;
    if (name.size() == 3 && StartsWithNoCase(name, "xcb")) {
      tried.x = true;
    } else if (StartsWithNoCase(name, "wayland")) {  // wayland, wayland-egl, ...
      tried.wayland = true;
    } else {
      tried.others = true;
    }
  }
  return tried;
}

// Why the X display `name` (`label` in the text) cannot be used; empty when a connection
// to it is made, as Qt's own would be.
std::string XDisplayProblem(const std::string& label, const std::string& name) {
  int screen = 0;
  xcb_connection_t* connection = xcb_connect(name.c_str(), &screen);
  const int error = xcb_connection_has_error(connection);
  xcb_disconnect(connection);
  switch (error) {
    case 0:
      return {};
    case XCB_CONN_CLOSED_PARSE_ERR:
      return label + " is not a display name";
    case XCB_CONN_CLOSED_INVALID_SCREEN:
      return label + " names a screen that its display does not have";
    default:  // nothing there, refused, or not an X server
      return label + " points to no display that accepts a connection";
  }
}

// Why the Wayland display `name` cannot be used (without a name, the one the Wayland
// library takes then, wayland-0); empty when its socket takes a connection.
std::string WaylandDisplayProblem(const EnvironmentLookup& environment, const std::string& name) {
  const std::string socketName = name.empty() ? "wayland-0" : name;
  const std::string label = name.empty() ? "WAYLAND_DISPLAY (not set: wayland-0)" : "WAYLAND_DISPLAY=" + name;
  std::string path = socketName;
  if (socketName.front() != '/') {
    const std::string folder = Value(environment, "XDG_RUNTIME_DIR");
    if (folder.empty()) return label + " names a socket in XDG_RUNTIME_DIR, which is not set";
    path = folder + "/" + socketName;
  }
  const std::string where = path == socketName ? "" : " at " + path;
  sockaddr_un address{};
  if (path.size() >= sizeof address.sun_path) return label + " names a socket path too long to connect to" + where;
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, path.size());
  const platform::UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (socket && ::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return {};
  return label + " points to no display that accepts a connection" + where;
}

}  // namespace

std::string DisplayProblem(const EnvironmentLookup& environment, const ToolkitDisplayOptions& options) {
  const std::string platforms = !options.platform.empty() ? options.platform : Value(environment, "QT_QPA_PLATFORM");
  const std::string waylandName = Value(environment, "WAYLAND_DISPLAY");
  PlatformsTried tried = Tried(platforms);
  if (tried.others) return {};
  if (!tried.x && !tried.wayland) {
    // Qt's default: X, or Wayland where a Wayland display is named.
    tried.x = true;
    tried.wayland = !waylandName.empty() || !Value(environment, "WAYLAND_SOCKET").empty();
  }

  // Those that point nowhere are said first: they are what to mend.
  std::vector<std::string> nowhere, unset;
  if (tried.x) {
    const std::string name = !options.display.empty() ? options.display : Value(environment, "DISPLAY");
    const std::string label = !options.display.empty() ? "-display " + name : "DISPLAY=" + name;
    if (name.empty()) {
      unset.push_back("DISPLAY is not set");
    } else if (std::string problem = XDisplayProblem(label, name); !problem.empty()) {
      nowhere.push_back(std::move(problem));
    } else {
      return {};
    }
  }
  if (tried.wayland) {
    // A socket handed over by the compositor that started the program is its to judge.
    if (!Value(environment, "WAYLAND_SOCKET").empty()) return {};
    std::string problem = WaylandDisplayProblem(environment, waylandName);
    if (problem.empty()) return {};
    nowhere.push_back(std::move(problem));
  }
  nowhere.insert(nowhere.end(), unset.begin(), unset.end());
  std::string text;
  for (const std::string& problem : nowhere) text.append(text.empty() ? "" : ", and ").append(problem);
  return text;
}

std::string DisplayProblem(const ToolkitDisplayOptions& options) {
  return DisplayProblem([](const char* name) { return std::getenv(name); }, options);
}

}  // namespace kv::ui
