// Whether the window programs have a display: the one that Qt's platform would use is
// named and answers; otherwise the variable that is missing or points nowhere is named.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <map>
#include <string>

#include "platform/hid_emulated.h"
#include "platform/testing/temp_dir.h"
#include "platform/unique_fd.h"
#include "ui/display_environment.h"
#include "ui/testing/x_displays.h"

namespace kv::ui {
namespace {

using Environment = std::map<std::string, std::string>;

std::string Problem(const Environment& environment, const ToolkitDisplayOptions& options = {}) {
  return DisplayProblem(
      [&](const char* name) -> const char* {
        const auto found = environment.find(name);
        return found == environment.end() ? nullptr : found->second.c_str();
      },
      options);
}

// A folder of Wayland sockets: "wayland-live" takes connections, "wayland-stale" is the
// socket file of a compositor that has gone. Named by a short path whatever TMPDIR is (a
// socket's path has at most 107 characters).
class WaylandSockets {
 public:
  WaylandSockets() : folderFd_(::open(folder_.Path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {
    for (const char* name : {"wayland-live", "wayland-stale"}) {
      platform::UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
      const platform::SocketAddress address(folder_.Path() / name);
      EXPECT_TRUE(address) << name;
      EXPECT_EQ(::bind(socket.Get(), address.Get(), address.Size()), 0) << name;
      if (std::string(name) == "wayland-live") {
        EXPECT_EQ(::listen(socket.Get(), 4), 0);
        live_ = std::move(socket);
      }
    }
  }
  std::string Folder() const { return "/proc/self/fd/" + std::to_string(folderFd_.Get()); }

 private:
  platform::testing::TempDir folder_{"wayland-"};
  platform::UniqueFd folderFd_;
  platform::UniqueFd live_;
};

TEST(DisplayEnvironment, NamesTheVariableThatIsMissingOrPointsNowhere) {
  const WaylandSockets wayland;
  const std::string runtime = wayland.Folder();
  const std::string deadX = testing::UnusedXDisplayName();
  const testing::RefusingXDisplay refusing;
  ASSERT_FALSE(refusing.Name().empty()) << "the system gave a TCP port below 6000";
  const std::string tooLong = "/" + std::string(120, 'r');
  const std::string nowhere = " points to no display that accepts a connection";
  const std::string noDisplay = "DISPLAY is not set";

  struct Case {
    Environment environment;
    std::string problem;  // empty: there is a display
    ToolkitDisplayOptions options = {};
  };
  const Case cases[] = {
      // Nothing named, or only empty values.
      {{}, noDisplay},
      {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}}, noDisplay},
      // Platforms that need no display, or that Qt judges itself; one of a list is enough.
      {{{"QT_QPA_PLATFORM", "offscreen"}}, ""},
      {{{"QT_QPA_PLATFORM", "vnc:size=800x600"}}, ""},
      {{{"QT_QPA_PLATFORM", "kv-no-such-platform"}}, ""},
      {{{"QT_QPA_PLATFORM", "xcb;offscreen"}, {"DISPLAY", deadX}}, ""},
      {{}, "", {"offscreen", ""}},
      // X displays where nothing answers: a local display number, ssh's forwarded one.
      {{{"DISPLAY", deadX}}, "DISPLAY=" + deadX + nowhere},
      {{{"DISPLAY", refusing.Name()}}, "DISPLAY=" + refusing.Name() + nowhere},
      {{{"DISPLAY", refusing.Name() + ".0"}, {"QT_QPA_PLATFORM", "XCB"}}, "DISPLAY=" + refusing.Name() + ".0" + nowhere},
      {{{"DISPLAY", "nonsense"}}, "DISPLAY=nonsense is not a display name"},
      // -display replaces DISPLAY, -platform replaces QT_QPA_PLATFORM.
      {{{"DISPLAY", deadX}}, "-display " + refusing.Name() + nowhere, {"", refusing.Name()}},
      {{{"QT_QPA_PLATFORM", "offscreen"}}, noDisplay, {"xcb", ""}},
      // Wayland: the socket in XDG_RUNTIME_DIR, or at an absolute path.
      {{{"WAYLAND_DISPLAY", "wayland-live"}, {"XDG_RUNTIME_DIR", runtime}}, ""},
      {{{"WAYLAND_DISPLAY", runtime + "/wayland-live"}}, ""},
      {{{"WAYLAND_DISPLAY", "wayland-live"}, {"XDG_RUNTIME_DIR", runtime}, {"DISPLAY", deadX}}, ""},
      {{{"WAYLAND_DISPLAY", "wayland-stale"}, {"XDG_RUNTIME_DIR", runtime}},
       "WAYLAND_DISPLAY=wayland-stale" + nowhere + " at " + runtime + "/wayland-stale, and " + noDisplay},
      {{{"WAYLAND_DISPLAY", runtime + "/wayland-9"}, {"DISPLAY", deadX}},
       "DISPLAY=" + deadX + nowhere + ", and WAYLAND_DISPLAY=" + runtime + "/wayland-9" + nowhere},
      {{{"WAYLAND_DISPLAY", "wayland-9"}},
       "WAYLAND_DISPLAY=wayland-9 names a socket in XDG_RUNTIME_DIR, which is not set, and " + noDisplay},
      {{{"WAYLAND_DISPLAY", "wayland-live"}, {"XDG_RUNTIME_DIR", tooLong}},
       "WAYLAND_DISPLAY=wayland-live names a socket path too long to connect to at " + tooLong +
           "/wayland-live, and " + noDisplay},
      // A platform named is the one looked at: xcb does not use Wayland, Wayland without a
      // name takes wayland-0.
      {{{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "wayland-live"}, {"XDG_RUNTIME_DIR", runtime}}, noDisplay},
      {{{"QT_QPA_PLATFORM", "wayland"}, {"DISPLAY", deadX}, {"XDG_RUNTIME_DIR", runtime}},
       "WAYLAND_DISPLAY (not set: wayland-0)" + nowhere + " at " + runtime + "/wayland-0"},
      {{{"QT_QPA_PLATFORM", "wayland-egl;xcb"}, {"WAYLAND_DISPLAY", "wayland-live"}, {"XDG_RUNTIME_DIR", runtime}},
       ""},
      {{{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_SOCKET", "5"}}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Problem(c.environment, c.options), c.problem)
        << ::testing::PrintToString(c.environment) << " -platform " << c.options.platform << " -display "
        << c.options.display;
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

}  // namespace
}  // namespace kv::ui
