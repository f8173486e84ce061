// Menu bar tracking: popup switching by mouse and arrow keys, and the bar's keys.
#include "ui/menu_bar_tracking.h"

namespace kv::ui {

namespace {

// Keeps the bar's tracking state: the current button, the keyboard-open and switching flags, the
// last mouse point and what the selected popup item is. It turns mouse moves, clicks, keys and
// mnemonics during a popup loop into MenuLoopAction values, and keys sent to the frame into
// MenuBarKeyAction values, which the bar carries out. A switch only records the target index, and
// TakeOpenIndex wraps it into range when the bar reopens. Mnemonics are compared after
// upper-casing, which covers ASCII a to z only.
char32_t Upper(char32_t c) { return c >= U'a' && c <= U'z' ? c - 32 : c; }

}  // namespace

char32_t MnemonicOf(std::u32string_view text) {
  const size_t amp = text.find(U'&');
  // The character after the first '&' is the mnemonic: "&File" gives 'F' and "Save &as" gives 'A'.
  // No '&', or an '&' at the end, gives 0.
  if (amp == std::u32string_view::npos || amp + 1 >= text.size()) return 0;
  return Upper(text[amp + 1]);
}

int FindMnemonic(const std::vector<std::u32string>& texts, char32_t key) {
  key = Upper(key);
  // Key 0 matches no button; when mnemonics repeat, the leftmost button wins.
  if (key == 0) return -1;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (MnemonicOf(texts[i]) == key) return static_cast<int>(i);
  }
  return -1;
}

void MenuBarTracking::Load(int buttons) {
  buttons_ = buttons < 0 ? 0 : buttons;
  current_ = -1;
  keyboardOpen_ = false;
  switching_ = false;
}

void MenuBarTracking::ClickButton(int index) {
  current_ = index;
  keyboardOpen_ = false;
}

void MenuBarTracking::BeginPopup() {
  selInTopLevel_ = false;
  selHasSubmenu_ = false;
  switching_ = false;
}

void MenuBarTracking::OnSelect(bool inTopLevelPopup, bool hasSubmenu) {
  selInTopLevel_ = inTopLevelPopup;
  selHasSubmenu_ = hasSubmenu;
}

MenuLoopAction MenuBarTracking::SwitchTo(int index, bool keyboard) {
  MenuLoopAction a;
  a.consume = true;
  a.releaseButton = true;
  a.cancelMenu = true;
  a.postOpen = true;
  switching_ = true;
  // The index may be one past either end; TakeOpenIndex wraps it later.
  current_ = index;
  if (keyboard) keyboardOpen_ = true;
  return a;
}

MenuLoopAction MenuBarTracking::OnLoopMouseMove(Point p, int hit) {
  MenuLoopAction a;
  // A move to the same point as the last one is swallowed and never switches.
  if (p == lastMouse_) {
    a.consume = true;
    return a;
  }
  lastMouse_ = p;
  if (hit >= 0 && hit < buttons_ && hit != current_) return SwitchTo(hit, false);
  return a;
}

MenuLoopAction MenuBarTracking::OnLoopLeftDown(int hit) {
  MenuLoopAction a;
  // A click on the open popup's own button closes it with no reopen; switching is set so the bar
  // sends no closed notification.
  if (hit >= 0 && hit == current_) {
    switching_ = true;
    a.consume = true;
    a.cancelMenu = true;
  }
  return a;
}

MenuLoopAction MenuBarTracking::OnLoopKey(MenuKey key) {
  MenuLoopAction a;
  switch (key) {
    case MenuKey::Left:
      // Left switches only from the top-level popup; in a submenu the menu handles it itself.
      if (selInTopLevel_) return SwitchTo(current_ - 1, true);
      break;
    case MenuKey::Right:
      if (!selHasSubmenu_) return SwitchTo(current_ + 1, true);
      break;
    case MenuKey::Escape:
      if (selInTopLevel_) {
        // Reset so the next mouse move is not taken as a repeat.
        lastMouse_ = {-1, -1};
        a.consume = true;
        a.cancelMenu = true;
        a.keyboardFocus = current_;
      }
      break;
    default:
      break;
  }
  return a;
}

MenuLoopAction MenuBarTracking::OnLoopMnemonic(int index) {
  MenuLoopAction a;
  if (index < 0 || index >= buttons_) return a;
  if (index == current_) {
    a.consume = true;  // the open popup stays
    return a;
  }
  return SwitchTo(index, true);
}

int MenuBarTracking::TakeOpenIndex() {
  // With 3 buttons, -1 becomes 2 and 3 becomes 0.
  if (current_ < 0) current_ = buttons_ - 1;
  if (current_ >= buttons_) current_ = 0;
  return current_;
}

MenuBarKeyAction MenuBarTracking::OnFrameKey(MenuKey key, bool alt, bool barHasFocus, int hotItem, int mnemonicIndex) {
  MenuBarKeyAction action;
  if (!barHasFocus) {
    // Keys meant for the focused window stay there; only Alt+letter reaches the bar.
    if (alt && key == MenuKey::Other && mnemonicIndex >= 0) {
      current_ = mnemonicIndex;
      keyboardOpen_ = true;
      action.kind = MenuBarKeyAction::PostOpen;
      action.index = mnemonicIndex;
    }
    return action;
  }
  switch (key) {
    case MenuKey::Enter:
    case MenuKey::Up:
    case MenuKey::Down:
      current_ = hotItem;
      keyboardOpen_ = true;
      action.kind = MenuBarKeyAction::OpenNow;
      action.index = hotItem;
      return action;
    case MenuKey::Escape:
      action.kind = MenuBarKeyAction::RestoreFocus;
      return action;
    case MenuKey::Left:
    case MenuKey::Right:
      if (buttons_ > 0) {
        const int step = key == MenuKey::Left ? -1 : 1;
        action.kind = MenuBarKeyAction::MoveHot;
        // With 3 buttons, Left from 0 gives 2 and Right from 2 gives 0; with no hot button both
        // give 0.
        action.index = hotItem < 0 ? 0 : (hotItem + step + buttons_) % buttons_;
      }
      return action;
    case MenuKey::Other:
      break;
  }
  // While the bar has focus, a mnemonic letter opens its popup without Alt.
  if (mnemonicIndex >= 0) {
    current_ = mnemonicIndex;
    keyboardOpen_ = true;
    action.kind = MenuBarKeyAction::PostOpen;
    action.index = mnemonicIndex;
  }
  return action;
}

}  // namespace kv::ui
