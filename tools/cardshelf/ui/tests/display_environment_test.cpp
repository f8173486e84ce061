// Whether the window programs have a display: the one that Qt's platform would use is
// named, answers and accepts the connection, and Qt has a plugin for that platform;
// otherwise the variable that is missing or points nowhere, or the plugin that is missing,
// is named. And which platform plugins Qt finds.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/testing/temp_dir.h"
#include "ui/display_environment.h"
#include "ui/testing/wayland_sockets.h"
#include "ui/testing/x_displays.h"

namespace kv::ui {
namespace {

using Environment = std::map<std::string, std::string>;

EnvironmentLookup Lookup(const Environment& environment) {
  return [&environment](const char* name) -> const char* {
    const auto found = environment.find(name);
    return found == environment.end() ? nullptr : found->second.c_str();
  };
}

// The platform plugins of Debian's Qt without its Wayland package, and with it.
const PlatformPlugins kWithoutWayland = {"eglfs", "linuxfb", "minimal", "offscreen", "vnc", "xcb"};
const PlatformPlugins kWithWayland = {"eglfs", "linuxfb", "minimal", "offscreen", "vnc", "wayland", "wayland-egl", "xcb"};

std::string Problem(const Environment& environment, const ToolkitDisplayOptions& options = {},
                    const PlatformPlugins& plugins = kWithWayland) {
  return DisplayProblem(Lookup(environment), options, plugins);
}

TEST(DisplayEnvironment, NamesTheVariableThatIsMissingOrPointsNowhere) {
  const testing::WaylandSockets wayland;
  const std::string runtime = wayland.Folder();
  const std::string deadX = testing::UnusedXDisplayName();
  const testing::RefusingXDisplay refusing;
  ASSERT_FALSE(refusing.Name().empty()) << "the system gave a TCP port below 6000";
  const std::string tooLong = std::string("/").append(120, 'r');
  const std::string nowhere = " points to no display that accepts a connection";
  const std::string noDisplay = "DISPLAY is not set";
  const std::string noWaylandPlugin = "Qt has no Wayland platform plugin for ";
  const Environment liveWayland = {{"WAYLAND_DISPLAY", "wayland-live"}, {"XDG_RUNTIME_DIR", runtime}};
  auto with = [](Environment environment, const Environment& more) {
    environment.insert(more.begin(), more.end());
    return environment;
  };

  struct Case {
    Environment environment;
    std::string problem;  // empty: there is a display
    ToolkitDisplayOptions options = {};
    PlatformPlugins plugins = kWithWayland;
  };
  const Case cases[] = {
      // Nothing named, or only empty values.
      {{}, noDisplay},
      {{{"DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}}, noDisplay},
      {{{"WAYLAND_DISPLAY", ""}}, "WAYLAND_DISPLAY is set but empty, and " + noDisplay},
      // Platforms that need no display, or that Qt judges itself; one of a list is enough.
      {{{"QT_QPA_PLATFORM", "offscreen"}}, ""},
      {{{"QT_QPA_PLATFORM", "vnc:size=800x600"}}, ""},
      {{{"QT_QPA_PLATFORM", "xcb;offscreen"}, {"DISPLAY", deadX}}, ""},
      {{}, "", {"offscreen", ""}},
      // A platform that Qt has no plugin for is passed over; a list of such, or of nothing,
      // leaves Qt none.
      {{{"QT_QPA_PLATFORM", "kv-no-such-platform"}},
       "QT_QPA_PLATFORM=kv-no-such-platform names no platform that Qt has a plugin for (it has eglfs, linuxfb, "
       "minimal, offscreen, vnc, wayland, wayland-egl, xcb)"},
      {{{"QT_QPA_PLATFORM", "kv-no-such-platform;offscreen"}}, ""},
      {{{"QT_QPA_PLATFORM", ";"}}, "QT_QPA_PLATFORM=; names no platform"},
      {{}, "-platform :; names no platform", {":;", ""}},
      // X displays where nothing answers: a local display number, ssh's forwarded one.
      {{{"DISPLAY", deadX}}, "DISPLAY=" + deadX + nowhere},
      {{{"DISPLAY", refusing.Name()}}, "DISPLAY=" + refusing.Name() + nowhere},
      {{{"DISPLAY", refusing.Name() + ".0"}, {"QT_QPA_PLATFORM", "XCB"}}, "DISPLAY=" + refusing.Name() + ".0" + nowhere},
      {{{"DISPLAY", deadX}, {"QT_QPA_PLATFORM", "xcb;XCB"}}, "DISPLAY=" + deadX + nowhere},
      {{{"DISPLAY", "nonsense"}}, "DISPLAY=nonsense is not a display name"},
      // -display replaces DISPLAY, -platform replaces QT_QPA_PLATFORM.
      {{{"DISPLAY", deadX}}, "-display " + refusing.Name() + nowhere, {"", refusing.Name()}},
      {{{"QT_QPA_PLATFORM", "offscreen"}}, noDisplay, {"xcb", ""}},
      // Wayland, tried before X where WAYLAND_DISPLAY is set or the session is a Wayland one:
      // the socket in XDG_RUNTIME_DIR, or at an absolute path.
      {liveWayland, ""},
      {{{"WAYLAND_DISPLAY", runtime + "/wayland-live"}}, ""},
      {with(liveWayland, {{"DISPLAY", deadX}}), ""},
      {{{"WAYLAND_DISPLAY", "wayland-stale"}, {"XDG_RUNTIME_DIR", runtime}},
       "WAYLAND_DISPLAY=wayland-stale" + nowhere + " at " + runtime + "/wayland-stale, and " + noDisplay},
      {{{"WAYLAND_DISPLAY", runtime + "/wayland-9"}, {"DISPLAY", deadX}},
       "WAYLAND_DISPLAY=" + runtime + "/wayland-9" + nowhere + ", and DISPLAY=" + deadX + nowhere},
      {{{"XDG_SESSION_TYPE", "wayland"}, {"XDG_RUNTIME_DIR", runtime}, {"DISPLAY", deadX}},
       "WAYLAND_DISPLAY (not set: wayland-0)" + nowhere + " at " + runtime + "/wayland-0, and DISPLAY=" + deadX + nowhere},
      {{{"XDG_SESSION_TYPE", "Wayland"}, {"XDG_RUNTIME_DIR", runtime}}, noDisplay},
      {{{"WAYLAND_DISPLAY", "wayland-9"}},
       "WAYLAND_DISPLAY=wayland-9 names a socket in XDG_RUNTIME_DIR, which is not set, and " + noDisplay},
      {{{"WAYLAND_DISPLAY", "wayland-live"}, {"XDG_RUNTIME_DIR", tooLong}},
       "WAYLAND_DISPLAY=wayland-live names a socket path too long to connect to at " + tooLong +
           "/wayland-live, and " + noDisplay},
      // A platform named is the one looked at: xcb does not use Wayland, Wayland without a
      // name takes wayland-0; a socket handed over is the compositor's to judge.
      {with(liveWayland, {{"QT_QPA_PLATFORM", "xcb"}}), noDisplay},
      {{{"QT_QPA_PLATFORM", "wayland"}, {"DISPLAY", deadX}, {"XDG_RUNTIME_DIR", runtime}},
       "WAYLAND_DISPLAY (not set: wayland-0)" + nowhere + " at " + runtime + "/wayland-0"},
      {with(liveWayland, {{"QT_QPA_PLATFORM", "wayland-egl;xcb"}}), ""},
      {{{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_SOCKET", "5"}}, ""},
      {{{"WAYLAND_SOCKET", "5"}}, noDisplay},
      // Without a Wayland plugin Qt goes on to X however well the Wayland display answers.
      {with(liveWayland, {{"DISPLAY", deadX}}), "DISPLAY=" + deadX + nowhere + ", and " + noWaylandPlugin +
       "WAYLAND_DISPLAY=wayland-live", {}, kWithoutWayland},
      {liveWayland, noDisplay + ", and " + noWaylandPlugin + "WAYLAND_DISPLAY=wayland-live", {}, kWithoutWayland},
      {{{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", deadX}},
       "DISPLAY=" + deadX + nowhere + ", and " + noWaylandPlugin + "XDG_SESSION_TYPE=wayland", {}, kWithoutWayland},
      {with(liveWayland, {{"QT_QPA_PLATFORM", "wayland;xcb"}, {"DISPLAY", deadX}}),
       "DISPLAY=" + deadX + nowhere + ", and Qt has no platform plugin \"wayland\"", {}, kWithoutWayland},
      {with(liveWayland, {{"QT_QPA_PLATFORM", "wayland"}}),
       "QT_QPA_PLATFORM=wayland names no platform that Qt has a plugin for (it has eglfs, linuxfb, minimal, "
       "offscreen, vnc, xcb)", {}, kWithoutWayland},
      {{}, "-platform wayland names no platform that Qt has a plugin for (it has none)", {"wayland", ""}, {}},
      {{{"XDG_SESSION_TYPE", "wayland"}}, noWaylandPlugin + "XDG_SESSION_TYPE=wayland, and Qt has no platform plugin \"xcb\"",
       {}, {"offscreen"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Problem(c.environment, c.options, c.plugins), c.problem)
        << ::testing::PrintToString(c.environment) << " -platform " << c.options.platform << " -display "
        << c.options.display << " plugins " << ::testing::PrintToString(c.plugins);
  }
}

TEST(DisplayEnvironment, AnXDisplayThatIsThereIsUsedWithOneOfItsScreens) {
  testing::PrivateXServer server;
  if (!server.Unavailable().empty()) GTEST_SKIP() << server.Unavailable();
  const std::string name = server.Name();
  EXPECT_EQ(Problem({{"DISPLAY", name}}), "");
  EXPECT_EQ(Problem({{"DISPLAY", name + ".0"}, {"QT_QPA_PLATFORM", "xcb"}}), "");
  EXPECT_EQ(Problem({{"DISPLAY", name}, {"WAYLAND_DISPLAY", "wayland-9"}}), "");
  EXPECT_EQ(Problem({}, {"", name}), "");
  EXPECT_EQ(Problem({{"DISPLAY", name + ".3"}}), "DISPLAY=" + name + ".3 names a screen that its display does not have");
}

// A display that refuses the client (it has no cookie for the server) is said to refuse,
// with the server's reason in the same line: libxcb's own report of it does not reach
// standard error.
TEST(DisplayEnvironment, AnXDisplayThatRefusesTheConnectionIsSaidToInOneLine) {
  testing::PrivateXServer server(testing::PrivateXServer::Access::CookieOnly);
  if (!server.Unavailable().empty()) GTEST_SKIP() << server.Unavailable();
  const platform::testing::ScopedEnv noAuthority("XAUTHORITY", "/nonexistent");
  ::testing::internal::CaptureStderr();
  const std::string problem = Problem({{"DISPLAY", server.Name()}});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(problem, "DISPLAY=" + server.Name() +
                         " points to a display that refused the connection (Authorization required, but no "
                         "authorization protocol specified)");
}

// The platform plugins Qt finds: its own, and one more where Qt is told to look (a plugin
// of the tests that declares the names "wayland" and "KV-Test-Platform").
TEST(QtPlatformPlugins, AreFoundWhereQtLooksForThem) {
  const Environment none;
  const PlatformPlugins own = QtPlatformPlugins(Lookup(none), {});
  EXPECT_TRUE(own.contains("offscreen")) << ::testing::PrintToString(own);
  EXPECT_TRUE(own.contains("xcb")) << ::testing::PrintToString(own);
  EXPECT_FALSE(own.contains("kv-test-platform"));

  const std::string folder = KV_TEST_PLATFORM_PLUGIN_FOLDER;  // .../test-plugins/platforms
  const std::string above = folder.substr(0, folder.rfind('/'));
  PlatformPlugins withTheTestPlugin = own;
  withTheTestPlugin.insert({"kv-test-platform", "wayland"});
  const Environment pluginPath = {{"QT_PLUGIN_PATH", "/nonexistent:" + above}};
  const Environment platformPluginPath = {{"QT_QPA_PLATFORM_PLUGIN_PATH", folder}};
  EXPECT_EQ(QtPlatformPlugins(Lookup(pluginPath), {}), withTheTestPlugin);
  EXPECT_EQ(QtPlatformPlugins(Lookup(platformPluginPath), {}), withTheTestPlugin);
  EXPECT_EQ(QtPlatformPlugins(Lookup(none), {"", "", folder}), withTheTestPlugin);
  // -platformpluginpath stands in for the variable.
  EXPECT_EQ(QtPlatformPlugins(Lookup(platformPluginPath), {"", "", "/nonexistent"}), own);
}

}  // namespace
}  // namespace kv::ui
