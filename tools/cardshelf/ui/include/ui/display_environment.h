// Whether Qt will find somewhere to show windows, decided before a program makes its
// QApplication: without a display Qt ends the program with an abort and a paragraph about
// reinstalling it, whether no display is named, the one named is not there (a stale
// DISPLAY of an ssh login whose forwarding is gone, a Wayland socket of a session that
// ended) or refuses the connection, or Qt has no plugin for the platform it is to use. The
// window programs say so in one line instead (ProgramCommandLine); the debug driver keeps
// to its text interface.
//
// The platforms are taken as Qt takes them: the list that the -platform option names, else
// QT_QPA_PLATFORM, else Qt's default ("wayland;xcb" where WAYLAND_DISPLAY is set or
// XDG_SESSION_TYPE is "wayland", else "xcb"). Qt tries them in turn (each entry may carry
// arguments after a colon), passes over one that it has no plugin for (see
// QtPlatformPlugins) and goes on after xcb or a Wayland platform that cannot connect; any
// other platform it has a plugin for (offscreen, vnc, ...) is left to Qt. An X display is
// connected to as Qt does (libxcb: "host:N", "localhost:10.0" of ssh, a socket path,
// authorisation); a Wayland display is its socket, $XDG_RUNTIME_DIR/$WAYLAND_DISPLAY or an
// absolute path.
#pragma once

#include <functional>
#include <set>
#include <string>

namespace kv::ui {

// A lookup such as getenv: the variable's value, or nullptr when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

// What the command line tells the toolkit about the window system; empty when not given.
struct ToolkitDisplayOptions {
  std::string platform = {};    // -platform NAME
  std::string display = {};     // -display NAME: the X display, in place of DISPLAY
  std::string pluginPath = {};  // -platformpluginpath FOLDER, in place of QT_QPA_PLATFORM_PLUGIN_PATH
};

// The names of the platform plugins that Qt can load, in lower case ("xcb", "offscreen").
using PlatformPlugins = std::set<std::string>;

// Why Qt would have no display to show windows on, naming the variable or option behind
// it ("DISPLAY is not set", "DISPLAY=:99 points to no display that accepts a connection");
// empty when there is one, or when the platform Qt is to use needs none or is left to Qt.
std::string DisplayProblem(const EnvironmentLookup& environment, const ToolkitDisplayOptions& options,
                           const PlatformPlugins& plugins);
// The same in the process's own environment, with the plugins Qt has there.
std::string DisplayProblem(const ToolkitDisplayOptions& options = {});

// The platform plugins Qt finds, as it looks for them: in the folder -platformpluginpath
// (else QT_QPA_PLATFORM_PLUGIN_PATH) names, and in the "platforms" folder of each plugin
// folder (those of QT_PLUGIN_PATH, Qt's own and the program's), by the names each plugin
// declares; and those built into the program.
PlatformPlugins QtPlatformPlugins(const EnvironmentLookup& environment, const ToolkitDisplayOptions& options);

}  // namespace kv::ui
