// CMenuBar: the frame's menu as a flat tool-bar band. One button per top-level item of a
// menu opens that item's popup right under the button. While a popup is open, moving the
// mouse to another button switches to its popup, Left and Right move between popups
// (wrapping around), a click on the open button closes it and Escape leaves the bar with
// the keyboard focus on that button. Alt with a mnemonic letter opens the matching popup
// from any window of the frame (and from an open popup); Enter, Up, Down, Escape, Left, Right and plain letters
// are the bar's only while it holds the keyboard focus, so they keep working in the
// focused list or tree. Popups are painted by CMenuBarStyle.
//
// The bar hands everything a menu owner receives to the frame as signals: the chosen
// command, each popup before it shows (to update its items' states) and the menu-select
// notices (the highlighted item, and the closed notice 0xFFFF when a popup ends other
// than by the bar switching). Item status tips reach the frame's status bar.
//
//   auto* bar = new CMenuBar;
//   bar->Create(frame, 0);
//   bar->LoadMenuBar(menu128, 1);
//   connect(bar, &CMenuBar::commandTriggered, frame, &Frame::OnCommand);
//   frame->addToolBar(bar);                        // the first band
#pragma once

#include <QPointer>
#include <QToolBar>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "ui/alpha_image_list.h"
#include "ui/menu_bar_style.h"
#include "ui/menu_bar_tracking.h"
#include "ui/menu_template.h"

class QKeyEvent;
class QMenu;
class QStyleOptionMenuItem;

namespace kv::ui {

class MenuButtonStrip;

class CMenuBar : public QToolBar {
  Q_OBJECT

 public:
  explicit CMenuBar(QWidget* parent = nullptr);
  ~CMenuBar() override;

  bool Create(QWidget* parent, unsigned id);
  // Builds a button per top-level item. False, with LastError(), when an item opens no
  // popup; the bar then keeps no buttons.
  bool LoadMenuBar(const MenuTemplate& menu, int alphaMode);
  // Builds the buttons from a menu the caller keeps (it must outlive its use here): the
  // menu held before is let go, not destroyed, and the images (with their commands) stay
  // as they are. False for no menu or, as LoadMenuBar, an item that opens no popup.
  bool LoadMenuBarFromHandle(const MenuTemplate* menu);
  // The menu the buttons come from; null before a menu is loaded.
  const MenuTemplate* GetMenuHandle() const { return menu_; }
  // Images for menu items: every command of a toolbar description gets the image of its
  // button from the bitmap of the same number (appended to the bar's image list).
  bool LoadMenuImages(unsigned toolbarResourceId);
  bool LoadMenuImages(std::span<const uint8_t> description, const QImage& bitmap);
  // The classic painter of one popup item (system colours, a sunken check box, embossed
  // grey text): `item` as its popup describes it, its image found by `commandId` among the
  // bar's images. The bar's popups use the flat look; nothing in the bar calls this.
  void DrawItemClassic(QPainter* painter, const QStyleOptionMenuItem& item, unsigned commandId) const;
  // A second menu for context popups.
  bool LoadPopupMenu(const MenuTemplate& menu);
  // Shows a submenu of the popup menu (or of the bar's menu when none is loaded) at a
  // screen point and returns when it closes; nothing for a missing submenu.
  void TrackContextPopup(int submenuIndex, const QPoint& globalPos);
  void TrackContextPopup(const QString& name, const QPoint& globalPos);
  // For a frame that routes its Alt key handling here: 0 (Alt alone) moves the focus
  // into the bar or back out; 32 (Alt+Space) leaves the bar.
  bool OnKeyMenu(unsigned character);

  // Opens the popup of the current button and returns when it closes.
  void OpenButtonPopup();
  // Hot button `index` with the keyboard focus in the bar; a negative index gives the
  // focus back to the window that had it.
  void SetKeyboardFocus(int index);
  // A key pressed in a window of the frame; true when the bar took it.
  bool PreTranslateKey(QKeyEvent* event);

  int ButtonCount() const;
  QString ButtonText(int index) const;
  // A button's rectangle in ButtonStrip() coordinates.
  QRect ButtonRect(int index) const;
  int HotItem() const;
  int PressedItem() const;
  int Current() const { return tracking_.Current(); }
  QWidget* ButtonStrip() const;
  QMenu* Popup(int index) const;
  QAction* FindAction(unsigned commandId) const;
  static unsigned CommandOf(const QAction* action);
  const CAlphaImageList& ImageList() const { return imageList_; }
  CMenuBarStyle* Style() const { return style_.get(); }
  const std::string& LastError() const { return lastError_; }

 signals:
  void commandTriggered(unsigned commandId);
  // A popup (or submenu) is about to show: the frame updates its items.
  void initMenuPopup(QMenu* popup, int index);
  // The popup of button `item` opened (flags 0x8090) or closed (0xFFFF), or the command
  // `item` was highlighted (MF_HILITE, with MF_POPUP for a submenu item).
  void menuSelect(unsigned item, unsigned flags);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class MenuButtonStrip;

  void ClearMenus();
  bool BuildButtons(const MenuTemplate& menu);
  int ImageIndexOf(unsigned commandId) const;
  QMenu* BuildPopup(const MenuTemplateItem& item, QWidget* parent, std::vector<QMenu*>* all);
  void OnButtonPress(int index);
  int MnemonicIndex(const QKeyEvent* event) const;
  bool HandleMenuLoopEvent(QMenu* menu, QEvent* event);
  void Apply(const MenuLoopAction& action);
  void PostOpen();
  void OnOpenRequest();
  void CancelPopups();
  void ApplyImages();

  std::unique_ptr<CMenuBarStyle> style_;
  MenuButtonStrip* strip_ = nullptr;
  MenuBarTracking tracking_;
  std::unique_ptr<MenuTemplate> ownedMenu_;  // the menu LoadMenuBar keeps
  const MenuTemplate* menu_ = nullptr;       // the menu of the buttons
  std::vector<std::string> texts_;
  std::vector<QMenu*> popups_;        // one per button
  std::vector<QMenu*> allMenus_;      // popups and their submenus
  std::vector<QMenu*> contextPopups_;
  std::vector<QMenu*> allContextMenus_;
  bool usePopupMenu_ = false;
  bool inPopup_ = false;
  QPointer<QWidget> prevFocus_;
  CAlphaImageList imageList_;
  std::vector<unsigned> commandIds_;  // the command of each image
  std::string lastError_;
};

}  // namespace kv::ui
