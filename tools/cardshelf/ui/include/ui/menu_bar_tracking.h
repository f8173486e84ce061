// The menu bar's decisions without a window: which popup opens, when the mouse or the
// arrow keys switch to the next one while a popup is open, and which keys the bar takes.
//
// The Qt widget CMenuBar feeds it the events of a popup's modal loop and of the frame's
// key presses and carries out the actions it answers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/geometry.h"

namespace kv::ui {

// The private request to open the popup at the current index once the running one ended.
inline constexpr unsigned WM_OPENPOPUP = 0x0400 + 1801;
// Menu-select flags sent to the frame.
inline constexpr unsigned MF_HILITE = 0x0080;
inline constexpr unsigned MF_POPUP = 0x0010;
inline constexpr unsigned MF_MOUSESELECT = 0x8000;
inline constexpr unsigned kPopupOpenedFlags = MF_POPUP | MF_HILITE | MF_MOUSESELECT;  // 0x8090
inline constexpr unsigned kPopupClosedFlags = 0xFFFF;

// What the bar does after a message of the popup's loop.
struct MenuLoopAction {
  bool consume = false;        // the popup never sees the message
  bool releaseButton = false;  // the button of the old current index is released
  bool cancelMenu = false;     // the popup closes
  bool postOpen = false;       // open the popup at the (new) current index afterwards
  int keyboardFocus = -2;      // >= -1: the bar's keyboard focus goes to that hot index
};

enum class MenuKey { Left, Right, Up, Down, Enter, Escape, Other };

// What the bar does with a key pressed in the frame.
struct MenuBarKeyAction {
  enum Kind { None, OpenNow, PostOpen, RestoreFocus, MoveHot } kind = None;
  int index = -1;
};

// The character after the first "&" of a text, upper-cased when it is a Latin letter;
// 0 when the text has no mnemonic.
char32_t MnemonicOf(std::u32string_view text);
// The first button whose mnemonic equals the key's character, or -1.
int FindMnemonic(const std::vector<std::u32string>& texts, char32_t key);

class MenuBarTracking {
 public:
  // A new menu with `buttons` top-level items; nothing is current.
  void Load(int buttons);
  int Buttons() const { return buttons_; }
  int Current() const { return current_; }
  void SetCurrent(int index) { current_ = index; }
  bool KeyboardOpen() const { return keyboardOpen_; }
  void SetKeyboardOpen(bool open) { keyboardOpen_ = open; }
  bool Switching() const { return switching_; }
  // The clicked button's popup opens from the mouse.
  void ClickButton(int index);

  // --- A popup's modal loop ---------------------------------------------------------
  // Resets the selection record and the switching flag as a popup opens.
  void BeginPopup();
  // The loop reports the highlighted item: whether its menu is the top-level popup (not a
  // submenu) and whether the item opens a submenu.
  void OnSelect(bool inTopLevelPopup, bool hasSubmenu);
  // Mouse moved to client point `p` of the bar over button `hit` (-1: none).
  MenuLoopAction OnLoopMouseMove(Point p, int hit);
  MenuLoopAction OnLoopLeftDown(int hit);
  MenuLoopAction OnLoopKey(MenuKey key);
  // Alt with the mnemonic of button `index` (-1: none) while a popup is open: that
  // button's popup replaces the open one, its first item selected.
  MenuLoopAction OnLoopMnemonic(int index);
  // Consumes the pending open request: the current index wrapped into the buttons.
  int TakeOpenIndex();

  // --- Keys offered by the frame -----------------------------------------------------
  // A key pressed in a window of the frame. Alt+letter opens the matching popup from
  // anywhere; every other key is the bar's only while it holds the keyboard focus.
  MenuBarKeyAction OnFrameKey(MenuKey key, bool alt, bool barHasFocus, int hotItem, int mnemonicIndex);

 private:
  MenuLoopAction SwitchTo(int index, bool keyboard);

  int buttons_ = 0;
  int current_ = -1;
  bool keyboardOpen_ = false;
  bool switching_ = false;
  bool selInTopLevel_ = false;
  bool selHasSubmenu_ = false;
  Point lastMouse_{-1, -1};
};

}  // namespace kv::ui
