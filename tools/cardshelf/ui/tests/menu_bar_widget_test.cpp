// CMenuBar on Qt's offscreen platform: Alt+letter opens a popup from the focused list with
// its first item selected while plain keys stay with the list; the mouse and the arrow
// keys switch popups; choosing an item sends its command; the frame gets the menu-select
// notices; and the popups and buttons are painted in the flat look's colours.
#include <QApplication>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QSignalSpy>
#include <QPainter>
#include <QStatusBar>
#include <QStyleOptionMenuItem>
#include <QTest>
#include <QTimer>
#include <functional>

#include <gtest/gtest.h>

#include "ui/alpha_image_list.h"
#include "ui/draw.h"
#include "ui/menu_bar.h"
#include "ui/toolbar_resource.h"

namespace kv::ui {
namespace {

constexpr unsigned ID_FILE_NEW = 0xE100, ID_FILE_OPEN = 0xE101, ID_APP_EXIT = 0xE141, ID_EDIT_COPY = 0xE122,
                   ID_VIEW_TOOLBAR = 0xE800, ID_APP_ABOUT = 0xE140;

MenuTemplate TestMenu() {
  using I = MenuTemplateItem;
  return {I::Popup("文件(&F)", {I::Command("新建(&N)\tCtrl+N", ID_FILE_NEW), I::Command("打开(&O)...\tCtrl+O", ID_FILE_OPEN),
                                I::Separator(), I::Command("退出(&X)", ID_APP_EXIT)}),
          I::Popup("编辑(&E)", {I::Command("复制(&C)\tCtrl+C", ID_EDIT_COPY),
                                I::Popup("更多(&M)", {I::Command("关于(&A)", ID_APP_ABOUT)})}),
          I::Popup("视图(&W)", {I::Command("工具栏(&T)", ID_VIEW_TOOLBAR)}),
          I::Popup("帮助(&H)", {I::Command("关于 KV520虚拟文件系统(&A)...", ID_APP_ABOUT)})};
}

struct Frame {
  Frame() {
    window.addToolBar(bar);
    bar->LoadMenuBar(TestMenu(), 1);
    list->addItems({"0001", "0002", "0003"});
    list->setCurrentRow(0);
    window.setCentralWidget(list);
    window.statusBar();
    window.resize(500, 300);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    list->setFocus();
  }
  ~Frame() { CloseAllPopups(); }

  static QMenu* OpenPopup() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }
  static void CloseAllPopups() {
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  }
  QPoint ButtonCenter(int index) const { return bar->ButtonRect(index).center(); }
  // While a popup is open it holds the mouse: the window system hands it every mouse
  // event, also those over the bar.
  void MouseToPopup(QEvent::Type type, const QPoint& stripPoint) const {
    QWidget* popup = OpenPopup();
    ASSERT_NE(popup, nullptr);
    const QPoint global = bar->ButtonStrip()->mapToGlobal(stripPoint);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(popup->mapFromGlobal(global)), QPointF(global), button,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(popup, &event);
  }

  // Runs `steps` one after another while popups are open, each once the event loop has
  // settled, then waits until no popup is left.
  void Script(std::vector<std::function<void()>> steps) {
    auto remaining = std::make_shared<std::vector<std::function<void()>>>(std::move(steps));
    auto next = std::make_shared<std::function<void()>>();
    *next = [remaining, next] {
      if (remaining->empty()) return;
      auto step = remaining->front();
      remaining->erase(remaining->begin());
      // The next step is due before this one runs: a step that opens a popup returns
      // only when the popup has closed, and the later steps run inside its loop.
      QTimer::singleShot(60, *next);
      step();
    };
    QTimer::singleShot(60, *next);
    for (int i = 0; i < 100 && (!remaining->empty() || OpenPopup()); ++i) QTest::qWait(20);
    *next = nullptr;
  }

  QMainWindow window;
  CMenuBar* bar = new CMenuBar;
  QListWidget* list = new QListWidget;
};

TEST(MenuBarWidget, LoadsOneButtonPerTopLevelItem) {
  Frame f;
  ASSERT_EQ(f.bar->ButtonCount(), 4);
  EXPECT_EQ(f.bar->ButtonText(0), QStringLiteral("文件(&F)"));
  EXPECT_EQ(f.bar->ButtonText(3), QStringLiteral("帮助(&H)"));
  EXPECT_LT(f.bar->ButtonRect(0).right(), f.bar->ButtonRect(1).left());
  // A second menu replaces every button.
  using I = MenuTemplateItem;
  ASSERT_TRUE(f.bar->LoadMenuBar({I::Popup("&One", {I::Command("&A", 1)})}, 1));
  EXPECT_EQ(f.bar->ButtonCount(), 1);
  EXPECT_EQ(f.bar->Popup(0)->actions().size(), 1);
  // A top-level item without popup cannot be a button.
  EXPECT_FALSE(f.bar->LoadMenuBar({I::Command("&Bad", 2)}, 1));
  EXPECT_NE(f.bar->LastError().find("opens no popup"), std::string::npos);
  EXPECT_EQ(f.bar->ButtonCount(), 0);
}

TEST(MenuBarWidget, AltLetterOpensThePopupFromTheFocusedList) {
  Frame f;
  QSignalSpy select(f.bar, &CMenuBar::menuSelect);
  QMenu* seen = nullptr;
  QAction* active = nullptr;
  bool listKeptKeys = false;
  f.Script({[&] { QTest::keyClick(f.list, Qt::Key_F, Qt::AltModifier); },
            [&] {
              seen = Frame::OpenPopup();
              active = seen ? seen->activeAction() : nullptr;
              QTest::keyClick(seen, Qt::Key_Escape);  // Escape leaves the bar focused on File
            },
            [&] {
              listKeptKeys = f.bar->ButtonStrip()->hasFocus() && f.bar->HotItem() == 0;
              QTest::keyClick(f.bar->ButtonStrip(), Qt::Key_Escape);  // and gives the focus back
            }});
  EXPECT_EQ(seen, f.bar->Popup(0));
  ASSERT_NE(active, nullptr);
  EXPECT_EQ(CMenuBar::CommandOf(active), ID_FILE_NEW);
  EXPECT_TRUE(listKeptKeys);
  EXPECT_TRUE(f.list->hasFocus());
  ASSERT_GE(select.count(), 2);
  EXPECT_EQ(select.first().at(1).toUInt(), kPopupOpenedFlags);
  EXPECT_EQ(select.last().at(1).toUInt(), kPopupClosedFlags);
}

TEST(MenuBarWidget, PlainKeysStayWithTheFocusedList) {
  Frame f;
  QTest::keyClick(f.list, Qt::Key_Down);
  EXPECT_EQ(f.list->currentRow(), 1);
  QTest::keyClick(f.list, Qt::Key_F);
  QTest::keyClick(f.list, Qt::Key_Return);
  QTest::qWait(50);
  EXPECT_EQ(Frame::OpenPopup(), nullptr);
  QTest::keyClick(f.list, Qt::Key_Up);
  EXPECT_EQ(f.list->currentRow(), 0);
}

TEST(MenuBarWidget, ArrowKeysMoveBetweenPopupsAndWrap) {
  Frame f;
  std::vector<QMenu*> seen;
  auto record = [&] { seen.push_back(Frame::OpenPopup()); };
  f.Script({[&] { QTest::mouseClick(f.bar->ButtonStrip(), Qt::LeftButton, {}, f.ButtonCenter(3)); },
            [&] {
              record();
              QTest::keyClick(Frame::OpenPopup(), Qt::Key_Right);  // the last wraps to the first
            },
            [&] {
              record();
              QTest::keyClick(Frame::OpenPopup(), Qt::Key_Left);  // the first wraps to the last
            },
            [&] {
              record();
              Frame::CloseAllPopups();
            }});
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], f.bar->Popup(3));
  EXPECT_EQ(seen[1], f.bar->Popup(0));
  EXPECT_EQ(seen[2], f.bar->Popup(3));
}

TEST(MenuBarWidget, AltLetterInAnOpenPopupSwitchesPopups) {
  Frame f;
  QMenu* seen = nullptr;
  QAction* active = nullptr;
  f.Script({[&] { QTest::keyClick(f.list, Qt::Key_F, Qt::AltModifier); },
            [&] { QTest::keyClick(Frame::OpenPopup(), Qt::Key_W, Qt::AltModifier); },
            [&] {
              seen = Frame::OpenPopup();
              active = seen ? seen->activeAction() : nullptr;
              Frame::CloseAllPopups();
            }});
  EXPECT_EQ(seen, f.bar->Popup(2));
  ASSERT_NE(active, nullptr);
  EXPECT_EQ(CMenuBar::CommandOf(active), ID_VIEW_TOOLBAR);
}

TEST(MenuBarWidget, RightOnASubmenuItemOpensTheSubmenu) {
  Frame f;
  QMenu* inner = nullptr;
  QMenu* afterLeft = nullptr;
  f.Script({[&] { QTest::mouseClick(f.bar->ButtonStrip(), Qt::LeftButton, {}, f.ButtonCenter(1)); },
            [&] {
              QMenu* edit = Frame::OpenPopup();
              edit->setActiveAction(edit->actions().at(1));  // "更多(&M)", which opens a submenu
              QTest::keyClick(edit, Qt::Key_Right);
            },
            [&] {
              inner = Frame::OpenPopup();
              QTest::keyClick(inner, Qt::Key_Left);  // closes only the submenu
            },
            [&] {
              afterLeft = Frame::OpenPopup();
              Frame::CloseAllPopups();
            }});
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->title(), QStringLiteral("更多(&M)"));
  EXPECT_EQ(afterLeft, f.bar->Popup(1));
}

TEST(MenuBarWidget, MouseSwitchesPopupsWithoutAClosedNotice) {
  Frame f;
  QSignalSpy select(f.bar, &CMenuBar::menuSelect);
  std::vector<QMenu*> seen;
  f.Script({[&] { QTest::mouseClick(f.bar->ButtonStrip(), Qt::LeftButton, {}, f.ButtonCenter(0)); },
            [&] {
              seen.push_back(Frame::OpenPopup());
              f.MouseToPopup(QEvent::MouseMove, f.ButtonCenter(0) + QPoint(2, 0));  // same button
            },
            [&] {
              seen.push_back(Frame::OpenPopup());
              f.MouseToPopup(QEvent::MouseMove, f.ButtonCenter(1));
            },
            [&] {
              seen.push_back(Frame::OpenPopup());
              f.MouseToPopup(QEvent::MouseButtonPress, f.ButtonCenter(1));  // closes it
            },
            [&] { seen.push_back(Frame::OpenPopup()); }});
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], f.bar->Popup(0));
  EXPECT_EQ(seen[1], f.bar->Popup(0));
  EXPECT_EQ(seen[2], f.bar->Popup(1));
  EXPECT_EQ(seen[3], nullptr);
  int closed = 0;
  for (const QList<QVariant>& args : select) closed += args.at(1).toUInt() == kPopupClosedFlags ? 1 : 0;
  EXPECT_EQ(closed, 0);  // the bar itself ended both popups
}

TEST(MenuBarWidget, ChoosingAnItemSendsItsCommand) {
  Frame f;
  QSignalSpy commands(f.bar, &CMenuBar::commandTriggered);
  QSignalSpy select(f.bar, &CMenuBar::menuSelect);
  qRegisterMetaType<QMenu*>();
  QSignalSpy init(f.bar, &CMenuBar::initMenuPopup);
  f.Script({[&] { QTest::keyClick(f.list, Qt::Key_F, Qt::AltModifier); },
            [&] { QTest::keyClick(Frame::OpenPopup(), Qt::Key_Down); },  // 打开(&O)
            [&] { QTest::keyClick(Frame::OpenPopup(), Qt::Key_Return); }});
  ASSERT_EQ(commands.count(), 1);
  EXPECT_EQ(commands.at(0).at(0).toUInt(), ID_FILE_OPEN);
  ASSERT_GE(init.count(), 1);
  EXPECT_EQ(init.at(0).at(1).toInt(), 0);
  bool hilited = false;
  for (const QList<QVariant>& args : select) hilited |= args.at(0).toUInt() == ID_FILE_OPEN && args.at(1).toUInt() == MF_HILITE;
  EXPECT_TRUE(hilited);
  EXPECT_EQ(select.last().at(1).toUInt(), kPopupClosedFlags);
}

TEST(MenuBarWidget, PopupIsPaintedInTheFlatColours) {
  QPalette palette = QApplication::palette();
  palette.setColor(QPalette::Highlight, QColor(10, 36, 106));
  QApplication::setPalette(palette);
  Frame f;
  f.bar->FindAction(ID_FILE_OPEN)->setCheckable(true);
  f.bar->FindAction(ID_FILE_OPEN)->setChecked(true);
  f.bar->FindAction(ID_APP_EXIT)->setEnabled(false);
  QImage shot;
  QRect newItem, openItem, exitItem, separator;
  f.Script({[&] { QTest::keyClick(f.list, Qt::Key_F, Qt::AltModifier); },
            [&] {
              QMenu* file = Frame::OpenPopup();
              newItem = file->actionGeometry(file->actions().at(0));
              openItem = file->actionGeometry(file->actions().at(1));
              separator = file->actionGeometry(file->actions().at(2));
              exitItem = file->actionGeometry(file->actions().at(3));
              shot = file->grab().toImage();
              Frame::CloseAllPopups();
            }});
  ASSERT_FALSE(shot.isNull());
  EXPECT_EQ(separator.height(), 5);
  EXPECT_GE(newItem.height(), 20);
  auto at = [&](int x, int y) { return FromQColor(shot.pixelColor(x, y)); };
  // The first item is selected (opened from the keyboard): the tinted fill and its frame.
  EXPECT_EQ(at(newItem.left() + 60, newItem.top() + 2), RGB(173, 185, 216));
  EXPECT_EQ(at(newItem.left() + 60, newItem.top()), RGB(10, 36, 106));
  // An unselected item: the strip left of x = 22 and the light background right of it.
  EXPECT_EQ(at(10, exitItem.top() + 1), RGB(136, 136, 193));
  EXPECT_EQ(at(24, exitItem.top() + 1), RGB(248, 251, 253));
  // Its check box frame lies in the strip, at x 1 (2 - 1) around the box.
  EXPECT_EQ(at(1, openItem.top() + (openItem.height() - 16) / 2), RGB(10, 36, 106));
  // The separator line from left + 30, in the middle of its 5 pixels.
  const int middle = separator.top() + separator.height() / 2;
  EXPECT_EQ(at(separator.left() + 40, middle), RGB(108, 108, 177));
  EXPECT_EQ(at(separator.left() + 10, middle), RGB(136, 136, 193));
  // Disabled text is light grey: some pixel of the text area has exactly that colour.
  bool grey = false;
  for (int x = exitItem.left() + 30; x < exitItem.right() - 15 && !grey; ++x) {
    for (int y = exitItem.top(); y <= exitItem.bottom() && !grey; ++y) grey = at(x, y) == RGB(192, 192, 192);
  }
  EXPECT_TRUE(grey);
  QApplication::setPalette(QPalette());
}

TEST(MenuBarWidget, HotButtonIsFilledAndFramed) {
  Frame f;
  f.bar->SetKeyboardFocus(2);
  QApplication::processEvents();
  const QImage shot = f.bar->ButtonStrip()->grab().toImage();
  const QRect hot = f.bar->ButtonRect(2);
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  EXPECT_EQ(FromQColor(shot.pixelColor(hot.left() + 2, hot.top() + 2)), RGB(178, 196, 245));
  EXPECT_EQ(FromQColor(shot.pixelColor(hot.left(), hot.center().y())), highlight);
  const QRect cold = f.bar->ButtonRect(1);
  EXPECT_NE(FromQColor(shot.pixelColor(cold.left() + 2, cold.top() + 2)), RGB(178, 196, 245));
  f.bar->SetKeyboardFocus(-1);
  EXPECT_TRUE(f.list->hasFocus());
}

// Images for two commands: a red and a blue square, 16 x 16 each.
bool LoadTwoImages(CMenuBar& bar) {
  QImage strip(32, 16, QImage::Format_ARGB32);
  strip.fill(QColor(200, 0, 0));
  for (int y = 0; y < 16; ++y) {
    for (int x = 16; x < 32; ++x) strip.setPixelColor(x, y, QColor(0, 0, 200));
  }
  return bar.LoadMenuImages(BuildToolbarResource({16, 16, {ID_FILE_NEW, 0, ID_EDIT_COPY}}), strip);
}

TEST(MenuBarWidget, AMenuFromAHandleKeepsTheImagesAndIsTheCallers) {
  CMenuBar empty;
  EXPECT_EQ(empty.GetMenuHandle(), nullptr);

  Frame f;
  const MenuTemplate* loaded = f.bar->GetMenuHandle();
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->size(), 4u);
  EXPECT_EQ(loaded->front().text, "文件(&F)");
  ASSERT_TRUE(LoadTwoImages(*f.bar));
  EXPECT_FALSE(f.bar->FindAction(ID_FILE_NEW)->icon().isNull());

  using I = MenuTemplateItem;
  const MenuTemplate mine = {I::Popup("&One", {I::Command("&New", ID_FILE_NEW), I::Command("&Copy", ID_EDIT_COPY),
                                               I::Command("&Other", 77)})};
  ASSERT_TRUE(f.bar->LoadMenuBarFromHandle(&mine));
  EXPECT_EQ(f.bar->GetMenuHandle(), &mine);
  ASSERT_EQ(f.bar->ButtonCount(), 1);
  EXPECT_EQ(f.bar->ButtonText(0), "&One");
  // The images and their commands stay: each command keeps its own picture.
  EXPECT_EQ(f.bar->ImageList().Count(), 2);
  const auto centre = [&](unsigned id) {
    return f.bar->FindAction(id)->icon().pixmap(16, 16).toImage().pixelColor(8, 8);
  };
  EXPECT_GT(centre(ID_FILE_NEW).red(), centre(ID_FILE_NEW).blue());
  EXPECT_GT(centre(ID_EDIT_COPY).blue(), centre(ID_EDIT_COPY).red());
  EXPECT_TRUE(f.bar->FindAction(77)->icon().isNull());
  // Its own menu handed back is kept as it is.
  ASSERT_TRUE(f.bar->LoadMenuBarFromHandle(f.bar->GetMenuHandle()));
  EXPECT_EQ(f.bar->GetMenuHandle(), &mine);

  // Refused: no menu, or an item without popup (the bar is then left without buttons).
  EXPECT_FALSE(f.bar->LoadMenuBarFromHandle(nullptr));
  const MenuTemplate bad = {I::Command("&Bad", 2)};
  EXPECT_FALSE(f.bar->LoadMenuBarFromHandle(&bad));
  EXPECT_EQ(f.bar->ButtonCount(), 0);
  EXPECT_EQ(f.bar->GetMenuHandle(), nullptr);

  // Loading a menu of its own starts the images over; the caller's menu is untouched.
  ASSERT_TRUE(f.bar->LoadMenuBar(TestMenu(), 1));
  EXPECT_NE(f.bar->GetMenuHandle(), &mine);
  EXPECT_EQ(f.bar->ImageList().Count(), 0);
  EXPECT_TRUE(f.bar->FindAction(ID_FILE_NEW)->icon().isNull());
  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(mine.front().items.size(), 3u);
}

TEST(MenuBarWidget, ClassicPainterDrawsItemsInSystemColours) {
  Frame f;
  ASSERT_TRUE(LoadTwoImages(*f.bar));
  const COLORREF menu = GetSysColor(COLOR_MENU), highlight = GetSysColor(COLOR_HIGHLIGHT);
  const COLORREF face = GetSysColor(COLOR_BTNFACE), light = GetSysColor(COLOR_BTNHIGHLIGHT);
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), menuText = GetSysColor(COLOR_MENUTEXT);
  ASSERT_NE(face, light);

  // Paints one 200 x 22 item (v = 3) and returns the picture.
  const auto paint = [&](QStyle::State state, bool checked, unsigned command, const char* text) {
    QImage image(200, 22, QImage::Format_RGB32);
    image.fill(Qt::white);
    QStyleOptionMenuItem item;
    item.rect = QRect(0, 0, 200, 22);
    item.state = state;
    item.checkType = QStyleOptionMenuItem::NonExclusive;
    item.checked = checked;
    item.menuItemType = QStyleOptionMenuItem::Normal;
    item.text = QString::fromUtf8(text);
    item.font = QApplication::font("QMenu");
    QPainter painter(&image);
    f.bar->DrawItemClassic(&painter, item, command);
    return image;
  };
  const auto at = [](const QImage& image, int x, int y) { return FromQColor(image.pixelColor(x, y)); };
  const auto has = [](const QImage& image, QRect area, COLORREF color) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) {
        if (FromQColor(image.pixelColor(x, y)) == color) return true;
      }
    }
    return false;
  };

  // Checked, not selected, no image: a dithered box (1, 1 .. 20, 20) with a sunken edge and
  // the check mark; menu colour behind the text.
  QImage checked = paint(QStyle::State_Enabled, true, 77, "工具栏(&T)");
  EXPECT_EQ(at(checked, 0, 1), shadow);   // sunken: shadow on the top and left
  EXPECT_EQ(at(checked, 19, 10), light);  // light on the right
  EXPECT_NE(at(checked, 3, 3), at(checked, 4, 3));  // the 50% dither
  EXPECT_TRUE(at(checked, 3, 3) == face || at(checked, 3, 3) == light);
  EXPECT_TRUE(has(checked, QRect(2, 3, 16, 16), menuText));
  EXPECT_EQ(at(checked, 150, 2), menu);
  EXPECT_TRUE(has(checked, QRect(24, 0, 200 - 24 - 22, 22), menuText));

  // Selected with an image: the highlight row, the menu colour left of x = 21 in a raised
  // box, the image, text in the highlight text colour.
  QImage selected = paint(QStyle::State_Enabled | QStyle::State_Selected, false, ID_FILE_NEW, "新建(&N)\tCtrl+N");
  EXPECT_EQ(at(selected, 150, 2), highlight);
  EXPECT_EQ(at(selected, 20, 2), menu);
  EXPECT_EQ(at(selected, 0, 5), light);  // raised: light on the top and left
  EXPECT_EQ(at(selected, 19, 5), shadow);
  const QColor image = selected.pixelColor(2 + 8, 3 + 8);
  EXPECT_GT(image.red(), image.blue());
  EXPECT_TRUE(has(selected, QRect(24, 0, 200 - 24 - 22, 22), GetSysColor(COLOR_HIGHLIGHTTEXT)));

  // Disabled, not selected: no box, the text embossed (light, then shadow).
  QImage disabled = paint(QStyle::State_None, true, 77, "退出(&X)");
  EXPECT_EQ(at(disabled, 0, 1), menu);
  EXPECT_TRUE(has(disabled, QRect(24, 0, 200 - 24 - 22, 22), light));
  EXPECT_TRUE(has(disabled, QRect(24, 0, 200 - 24 - 22, 22), shadow));
  EXPECT_FALSE(has(disabled, QRect(24, 0, 200 - 24 - 22, 22), menuText));
}

}  // namespace
}  // namespace kv::ui
