// Whether Qt will find somewhere to show windows, decided before a program makes its
// QApplication: without a display Qt ends the program with an abort and a paragraph about
// reinstalling it, whether no display is named or the one named is not there (a stale
// DISPLAY of an ssh login whose forwarding is gone, a Wayland socket of a session that
// ended). The window programs say so in one line instead (ProgramCommandLine); the debug
// driver keeps to its text interface.
//
// The platform Qt is told to use (the -platform option, else QT_QPA_PLATFORM) decides what
// is looked at: xcb needs the X display, wayland the Wayland one; a list ("wayland;xcb") is
// tried in turn, so one display that answers is enough; any other platform (offscreen,
// vnc, a name Qt does not know) is left to Qt. Without a platform named, an X display or a
// Wayland display named in WAYLAND_DISPLAY will do. An X display is connected to as Qt
// does (libxcb: "host:N", "localhost:10.0" of ssh, a socket path, authorisation); a
// Wayland display is its socket, $XDG_RUNTIME_DIR/$WAYLAND_DISPLAY or an absolute path.
#pragma once

#include <functional>
#include <string>

namespace kv::ui {

// A lookup such as getenv: the variable's value, or nullptr when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

// What the command line tells the toolkit about the window system; empty when not given.
struct ToolkitDisplayOptions {
  std::string platform;  // -platform NAME
  std::string display;   // -display NAME: the X display, in place of DISPLAY
};

// Why Qt would have no display to show windows on, naming the variable or option behind
// it ("DISPLAY is not set", "DISPLAY=:99 points to no display that accepts a connection");
// empty when there is one, or when the platform named needs none or is left to Qt.
std::string DisplayProblem(const EnvironmentLookup& environment, const ToolkitDisplayOptions& options = {});
// The same in the process's own environment.
std::string DisplayProblem(const ToolkitDisplayOptions& options = {});

}  // namespace kv::ui
