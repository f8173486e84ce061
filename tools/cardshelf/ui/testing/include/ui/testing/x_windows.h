// The windows of an X display as a person at it meets them, for tests that run a window
// program as a process of its own: which windows it shows, keys typed into one of them
// (given the keyboard first, as a window manager gives it to a window clicked), and a
// window closed as a window manager's close button closes it.
//
//   kv::ui::testing::XWindows desk(server.Name());
//   ASSERT_TRUE(desk.Type("KV520 Virtual System Input Data", {kv::ui::testing::kReturn}));
//   ASSERT_TRUE(desk.Close("card.kvfs - KV520虚拟文件系统管理器"));
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace kv::ui::testing {

// A key as typed: its X key symbol, with Shift held or not.
struct Key {
  uint32_t keysym;
  bool shift = false;
};
inline constexpr Key kTab{0xff09};
inline constexpr Key kShiftTab{0xff09, true};
inline constexpr Key kReturn{0xff0d};
inline constexpr Key kEscape{0xff1b};

class XWindows {
 public:
  // Connects to the display `name` (":N").
  explicit XWindows(const std::string& name);
  ~XWindows();
  XWindows(const XWindows&) = delete;
  XWindows& operator=(const XWindows&) = delete;

  // The titles of the top-level windows shown now.
  std::vector<std::string> Titles();
  // Waits until a window titled `title` is shown (true), or gone (false), at most `limit`;
  // whether that came.
  bool WaitUntilShown(const std::string& title, bool shown = true, std::chrono::seconds limit = std::chrono::seconds(60));
  // Waits for the window titled `title`, gives it the keyboard and types `keys` into it
  // through the XTEST extension, as the keyboard would. False when the window did not come,
  // did not take the keyboard, or the display cannot type.
  bool Type(const std::string& title, const std::vector<Key>& keys);
  // Waits for the window titled `title` and asks it to close (WM_DELETE_WINDOW).
  bool Close(const std::string& title);

 private:
  struct Shown {
    uint32_t id;
    std::string title;
  };
  std::vector<Shown> ShownWindows();
  uint32_t Find(const std::string& title);
  uint32_t Atom(const char* name);
  uint8_t KeyCode(uint32_t keysym);
  void Press(uint8_t code, bool down);

  xcb_connection_t* connection_ = nullptr;
  uint32_t root_ = 0;
};

}  // namespace kv::ui::testing
