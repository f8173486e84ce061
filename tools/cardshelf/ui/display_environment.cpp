// Whether the display that Qt is to show windows on is there: named, answering, accepting
// the connection, and of a platform that Qt has a plugin for.
#include "ui/display_environment.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>
#include <string_view>
#include <vector>

#include "platform/unique_fd.h"

namespace kv::ui {
namespace {

std::string Value(const EnvironmentLookup& environment, const char* name) {
  const char* value = environment(name);
  return value != nullptr ? value : "";
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// The platform names of a list such as "wayland;xcb" or "vnc:size=800x600", in lower case
// as Qt takes them: entries are split at ';', each entry's name is its first part before
// a ':', and empty parts are passed over.
std::vector<std::string> PlatformNames(std::string_view list) {
  std::vector<std::string> names;
  while (!list.empty()) {
    const size_t end = std::min(list.find(';'), list.size());
    std::string_view entry = list.substr(0, end);
    list.remove_prefix(std::min(end + 1, list.size()));
    while (!entry.empty() && entry.front() == ':') entry.remove_prefix(1);
    const std::string_view name = entry.substr(0, entry.find(':'));
    if (!name.empty()) names.push_back(Lower(name));
  }
  return names;
}

// While it lives, what is written on standard error goes into a memory file instead. libxcb
// writes the reason an X server gives for refusing a connection ("Authorization required,
// but no authorization protocol specified") straight to standard error, a line and an
// empty one before the program's own; the reason is said in the problem's line instead.
class StandardErrorCapture {
 public:
  StandardErrorCapture()
      : file_(::memfd_create("kv-display-check", MFD_CLOEXEC)), saved_(::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3)) {
    capturing_ = file_ && saved_ && ::dup2(file_.Get(), STDERR_FILENO) == STDERR_FILENO;
  }
  ~StandardErrorCapture() { Restore(); }
  StandardErrorCapture(const StandardErrorCapture&) = delete;
  StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

  // Puts standard error back and answers what was written on it meanwhile.
  std::string Restore() {
    if (!capturing_) return {};
    capturing_ = false;
    ::dup2(saved_.Get(), STDERR_FILENO);
    std::string text(4096, '\0');
    const ssize_t got = ::pread(file_.Get(), text.data(), text.size(), 0);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
  }

 private:
  platform::UniqueFd file_;
  platform::UniqueFd saved_;
  bool capturing_ = false;
};

// `text` as part of one line: runs of control characters and spaces become one space,
// and none is left at either end.
std::string OneLine(std::string_view text) {
  std::string line;
  for (const char c : text) {
    const bool space = std::iscntrl(static_cast<unsigned char>(c)) || c == ' ';
    if (!space) {
      line += c;
    } else if (!line.empty() && line.back() != ' ') {
      line += ' ';
    }
  }
  if (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// Why the X display `name` (`label` in the text) cannot be used; empty when a connection
// to it is made, as Qt's own would be.
std::string XDisplayProblem(const std::string& label, const std::string& name) {
  int screen = 0;
  StandardErrorCapture capture;
  xcb_connection_t* connection = xcb_connect(name.c_str(), &screen);
  const int error = xcb_connection_has_error(connection);
  xcb_disconnect(connection);
  const std::string written = capture.Restore();
  // What another thread of the program wrote meanwhile is not lost.
  if (error == 0 && !written.empty()) (void)!::write(STDERR_FILENO, written.data(), written.size());
  switch (error) {
    case 0:
      return {};
    case XCB_CONN_CLOSED_PARSE_ERR:
      return label + " is not a display name";
    case XCB_CONN_CLOSED_INVALID_SCREEN:
      return label + " names a screen that its display does not have";
    default:
      // The server answered and said no (libxcb wrote its reason), or nothing is there.
      if (const std::string reason = OneLine(written); !reason.empty())
        return label + " points to a display that refused the connection (" + reason + ")";
      return label + " points to no display that accepts a connection";
  }
}

// Why the Wayland display that libwayland connects to cannot be used: WAYLAND_DISPLAY (when
// not set, wayland-0), in XDG_RUNTIME_DIR unless it is an absolute path. Empty when its
// socket takes a connection.
std::string WaylandDisplayProblem(const EnvironmentLookup& environment) {
  const char* set = environment("WAYLAND_DISPLAY");
  if (set != nullptr && *set == '\0') return "WAYLAND_DISPLAY is set but empty";
  const std::string name = set != nullptr ? set : "wayland-0";
  const std::string label = set != nullptr ? "WAYLAND_DISPLAY=" + name : "WAYLAND_DISPLAY (not set: wayland-0)";
  std::string path = name;
  if (name.front() != '/') {
    const std::string folder = Value(environment, "XDG_RUNTIME_DIR");
    if (folder.empty()) return label + " names a socket in XDG_RUNTIME_DIR, which is not set";
    path = folder + "/" + name;
  }
  const std::string where = path == name ? "" : " at " + path;
  sockaddr_un address{};
  if (path.size() >= sizeof address.sun_path) return label + " names a socket path too long to connect to" + where;
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, path.size());
  const platform::UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (socket && ::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return {};
  return label + " points to no display that accepts a connection" + where;
}

std::string Joined(const PlatformPlugins& plugins) {
  std::string text;
  for (const std::string& plugin : plugins) text.append(text.empty() ? "" : ", ").append(plugin);
  return text.empty() ? "none" : text;
}

}  // namespace

std::string DisplayProblem(const EnvironmentLookup& environment, const ToolkitDisplayOptions& options,
                           const PlatformPlugins& plugins) {
  // The platforms Qt tries, in order, and what named them (empty: Qt's default).
  std::string named, list;
  if (!options.platform.empty()) {
    list = options.platform;
    named = "-platform " + list;
  } else if (!Value(environment, "QT_QPA_PLATFORM").empty()) {
    list = Value(environment, "QT_QPA_PLATFORM");
    named = "QT_QPA_PLATFORM=" + list;
  } else {
    const bool waylandSession =
        environment("WAYLAND_DISPLAY") != nullptr || Value(environment, "XDG_SESSION_TYPE") == "wayland";
    list = waylandSession ? "wayland;xcb" : "xcb";
  }
  const std::vector<std::string> names = PlatformNames(list);
  if (names.empty()) return named + " names no platform";

  // What points nowhere is said first: it is what to mend.
  std::vector<std::string> nowhere, unset, noPlugin;
  std::set<std::string> tried;
  for (const std::string& name : names) {
    if (!tried.insert(name).second) continue;  // tried again, it fails again
    const bool wayland = name.starts_with("wayland");
    if (!plugins.contains(name)) {
      if (named.empty() && wayland) {  // what made Qt try Wayland first
        const char* display = environment("WAYLAND_DISPLAY");
        noPlugin.push_back("Qt has no Wayland platform plugin for " +
                           (display != nullptr ? "WAYLAND_DISPLAY=" + std::string(display) : "XDG_SESSION_TYPE=wayland"));
      } else {
        noPlugin.push_back("Qt has no platform plugin \"" + name + "\"");
      }
    } else if (name == "xcb") {
      const std::string display = !options.display.empty() ? options.display : Value(environment, "DISPLAY");
      const std::string label = !options.display.empty() ? "-display " + display : "DISPLAY=" + display;
      if (display.empty()) {
        unset.push_back("DISPLAY is not set");
      } else if (std::string problem = XDisplayProblem(label, display); !problem.empty()) {
        nowhere.push_back(std::move(problem));
      } else {
        return {};
      }
    } else if (wayland) {
      // A socket handed over by the compositor that started the program is its to judge.
      if (!Value(environment, "WAYLAND_SOCKET").empty()) return {};
      std::string problem = WaylandDisplayProblem(environment);
      if (problem.empty()) return {};
      nowhere.push_back(std::move(problem));
    } else {
      return {};  // a platform Qt judges itself
    }
  }
  if (noPlugin.size() == tried.size() && !named.empty())
    return named + " names no platform that Qt has a plugin for (it has " + Joined(plugins) + ")";

  std::string text;
  for (const auto* problems : {&nowhere, &unset, &noPlugin}) {
    for (const std::string& problem : *problems) text.append(text.empty() ? "" : ", and ").append(problem);
  }
  return text;
}

std::string DisplayProblem(const ToolkitDisplayOptions& options) {
  const EnvironmentLookup environment = [](const char* name) { return std::getenv(name); };
  return DisplayProblem(environment, options, QtPlatformPlugins(environment, options));
}

}  // namespace kv::ui
