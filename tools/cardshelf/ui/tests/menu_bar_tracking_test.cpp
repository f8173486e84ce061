// Menu bar tracking: switching popups by mouse and arrow keys with wrap-around, closing
// by a click on the open button, and which frame keys the bar takes.
#include <gtest/gtest.h>

#include "ui/menu_bar_tracking.h"

namespace kv::ui {
namespace {

const std::vector<std::u32string> kMenu = {U"文件(&F)", U"编辑(&E)", U"视图(&W)", U"帮助(&H)"};

TEST(MenuBarTracking, MnemonicsAreFoundCaseInsensitively) {
  EXPECT_EQ(MnemonicOf(U"文件(&F)"), U'F');
  EXPECT_EQ(MnemonicOf(U"&open"), U'O');
  EXPECT_EQ(MnemonicOf(U"no mnemonic"), 0u);
  EXPECT_EQ(MnemonicOf(U"trailing&"), 0u);
  EXPECT_EQ(MnemonicOf(U"&文"), U'文');
  EXPECT_EQ(FindMnemonic(kMenu, U'w'), 2);
  EXPECT_EQ(FindMnemonic(kMenu, U'X'), -1);
}

TEST(MenuBarTracking, MouseMovingToAnotherButtonSwitchesOnce) {
  MenuBarTracking t;
  t.Load(4);
  t.ClickButton(0);
  t.BeginPopup();
  MenuLoopAction a = t.OnLoopMouseMove({5, 5}, 0);  // within the open button
  EXPECT_FALSE(a.consume);
  EXPECT_FALSE(a.cancelMenu);
  a = t.OnLoopMouseMove({5, 5}, 0);  // the same point again is swallowed
  EXPECT_TRUE(a.consume);
  a = t.OnLoopMouseMove({60, 5}, 1);
  EXPECT_TRUE(a.consume && a.cancelMenu && a.releaseButton && a.postOpen);
  EXPECT_TRUE(t.Switching());
  EXPECT_EQ(t.Current(), 1);
  EXPECT_FALSE(t.KeyboardOpen());
  EXPECT_EQ(t.TakeOpenIndex(), 1);
  a = t.OnLoopMouseMove({200, 90}, -1);  // off the bar
  EXPECT_FALSE(a.consume);
}

TEST(MenuBarTracking, ClickOnTheOpenButtonClosesWithoutClosedNotice) {
  MenuBarTracking t;
  t.Load(4);
  t.ClickButton(2);
  t.BeginPopup();
  EXPECT_FALSE(t.OnLoopLeftDown(1).consume);
  const MenuLoopAction a = t.OnLoopLeftDown(2);
  EXPECT_TRUE(a.consume && a.cancelMenu);
  EXPECT_FALSE(a.postOpen);
  EXPECT_TRUE(t.Switching());
}

TEST(MenuBarTracking, ArrowKeysWrapAroundThePopups) {
  MenuBarTracking t;
  t.Load(4);
  t.ClickButton(3);
  t.BeginPopup();
  t.OnSelect(true, false);
  MenuLoopAction a = t.OnLoopKey(MenuKey::Right);
  EXPECT_TRUE(a.consume && a.cancelMenu && a.postOpen);
  EXPECT_TRUE(t.KeyboardOpen());
  EXPECT_EQ(t.TakeOpenIndex(), 0);  // Right on the last popup opens the first

  t.BeginPopup();
  t.OnSelect(true, false);
  a = t.OnLoopKey(MenuKey::Left);
  EXPECT_TRUE(a.postOpen);
  EXPECT_EQ(t.TakeOpenIndex(), 3);  // Left on the first popup opens the last
}

TEST(MenuBarTracking, AltLetterInAnOpenPopupSwitchesToItsPopup) {
  MenuBarTracking t;
  t.Load(4);
  t.ClickButton(0);
  t.BeginPopup();
  EXPECT_FALSE(t.OnLoopMnemonic(-1).consume);  // no such menu: the popup's own mnemonics
  MenuLoopAction a = t.OnLoopMnemonic(0);
  EXPECT_TRUE(a.consume);
  EXPECT_FALSE(a.cancelMenu);
  a = t.OnLoopMnemonic(2);
  EXPECT_TRUE(a.consume && a.cancelMenu && a.postOpen && a.releaseButton);
  EXPECT_TRUE(t.KeyboardOpen());
  EXPECT_EQ(t.TakeOpenIndex(), 2);
}

TEST(MenuBarTracking, ArrowKeysInsideSubmenusStayWithTheMenu) {
  MenuBarTracking t;
  t.Load(4);
  t.ClickButton(1);
  t.BeginPopup();
  t.OnSelect(true, true);  // an item that opens a submenu: Right opens it
  EXPECT_FALSE(t.OnLoopKey(MenuKey::Right).consume);
  t.OnSelect(false, false);  // inside the submenu: Left closes it, Escape too
  EXPECT_FALSE(t.OnLoopKey(MenuKey::Left).consume);
  EXPECT_FALSE(t.OnLoopKey(MenuKey::Escape).consume);
  t.OnSelect(true, false);
  const MenuLoopAction a = t.OnLoopKey(MenuKey::Escape);
  EXPECT_TRUE(a.consume && a.cancelMenu);
  EXPECT_FALSE(a.postOpen);
  EXPECT_EQ(a.keyboardFocus, 1);  // the bar keeps the focus on the popup's button
}

TEST(MenuBarTracking, FrameKeysReachTheBarOnlyWithAltOrFocus) {
  struct Case {
    MenuKey key;
    bool alt, focus;
    int hot, mnemonic;
    MenuBarKeyAction::Kind kind;
    int index;
  };
  const Case cases[] = {
      {MenuKey::Other, true, false, -1, 0, MenuBarKeyAction::PostOpen, 0},   // Alt+F from the list
      {MenuKey::Other, false, false, -1, 0, MenuBarKeyAction::None, -1},    // F typed into the list
      {MenuKey::Down, false, false, 1, -1, MenuBarKeyAction::None, -1},     // arrows move the list
      {MenuKey::Enter, false, false, 1, -1, MenuBarKeyAction::None, -1},
      {MenuKey::Escape, false, false, -1, -1, MenuBarKeyAction::None, -1},
      {MenuKey::Down, false, true, 1, -1, MenuBarKeyAction::OpenNow, 1},    // the bar has the focus
      {MenuKey::Enter, false, true, -1, -1, MenuBarKeyAction::OpenNow, -1}, // no hot button: opens nothing
      {MenuKey::Escape, false, true, 2, -1, MenuBarKeyAction::RestoreFocus, -1},
      {MenuKey::Other, false, true, 0, 3, MenuBarKeyAction::PostOpen, 3},   // plain H in the bar
      {MenuKey::Right, false, true, 3, -1, MenuBarKeyAction::MoveHot, 0},
      {MenuKey::Left, false, true, 0, -1, MenuBarKeyAction::MoveHot, 3},
      {MenuKey::Other, true, false, -1, -1, MenuBarKeyAction::None, -1},    // Alt+X: no such menu
  };
  for (const Case& c : cases) {
    MenuBarTracking t;
    t.Load(4);
    const MenuBarKeyAction a = t.OnFrameKey(c.key, c.alt, c.focus, c.hot, c.mnemonic);
    EXPECT_EQ(a.kind, c.kind) << static_cast<int>(c.key) << " alt " << c.alt << " focus " << c.focus;
    if (a.kind != MenuBarKeyAction::None && a.kind != MenuBarKeyAction::RestoreFocus) {
      EXPECT_EQ(a.index, c.index);
    }
    if (a.kind == MenuBarKeyAction::PostOpen || a.kind == MenuBarKeyAction::OpenNow) {
      EXPECT_TRUE(t.KeyboardOpen());
      EXPECT_EQ(t.Current(), c.index);
    }
  }
}

}  // namespace
}  // namespace kv::ui
