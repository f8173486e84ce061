// The frame with its tree and list over a real document, commands answered by script.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionToolBar>
#include <QTest>
#include <QTreeWidget>
#include <fstream>
#include <iterator>

#include "cardshelf/command_ids.h"
#include "cardshelf/current_path.h"
#include "cardshelf/document.h"
#include "cardshelf/entry_clipboard.h"
#include "cardshelf_view.h"
#include "folder_file_dialogs.h"
#include "import_edit_dialogs.h"
#include "main_frame.h"
#include "platform/testing/temp_dir.h"
#include "scripted_user.h"
#include "status_pane.h"
#include "tree_dialog.h"
#include "ui/alpha_toolbar.h"
#include "ui/cool_dialog_bar.h"
#include "ui/hex_edit.h"
#include "ui/menu_bar.h"

namespace kv::cardshelf {
namespace {

using testing::ScriptedUser;

QStringList ChildTexts(const QTreeWidgetItem* item) {
  QStringList texts;
  for (int i = 0; i < item->childCount(); ++i) texts << item->child(i)->text(0);
  return texts;
}

class FrameTest : public ::testing::Test {
 protected:
  // The shared clipboard is emptied first, so entries copied in an earlier test cannot enable
  // Paste here. The frame is built on the document before OnNewDocument creates the image.
  void SetUp() override {
    SetClipboardEntries({});
    frame_ = std::make_unique<CMainFrame>(doc_, user_, nullptr);
    ASSERT_TRUE(doc_.OnNewDocument());
    frame_->show();
  }
  // The frame goes before the document is closed.
  void TearDown() override {
    frame_.reset();
    doc_.OnCloseDocument();
  }

  CCardshelfView* View() { return frame_->View(); }
  CTreeDialog* Tree() { return frame_->TreeDialog(); }
  QStringList Rows() {
    QStringList rows;
    for (int r = 0; r < View()->rowCount(); ++r) rows << View()->item(r, 0)->text();
    return rows;
  }
  void SelectRow(const QString& id) {
    View()->clearSelection();
    for (int r = 0; r < View()->rowCount(); ++r) {
      if (View()->item(r, 0)->text() == id) View()->selectRow(r);
    }
  }
  QTreeWidgetItem* TreeItem(const QString& text) {
    const auto found = Tree()->Tree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
  }
  // The command's state as its menu items and buttons show it.
  bool Enabled(int id) {
    // Every menu item and button bound to the id must agree with the frame's own enabled state;
    // the frame's state is what the test returns.
    for (QAction* action : frame_->Actions(id)) EXPECT_EQ(action->isEnabled(), frame_->IsCommandEnabled(id)) << id;
    return frame_->IsCommandEnabled(id);
  }
  // Runs the list's new-folder command with the dialog answered.
  void NewFolder(const char* id, const char* size) {
    // The hook takes the place of the modal run: it fills in the fields, clicks OK and returns the
    // dialog's result. It runs inside OnCommand, while this call's arguments are still alive.
    View()->runDialog = [&](QDialog& dialog) {
      auto& d = dynamic_cast<CNewFolderDialog&>(dialog);
      d.idEdit->setText(id);
      d.sizeEdit->setText(size);
      d.okButton->click();
      return d.result();
    };
    frame_->OnCommand(ID_NEW_FOLDER);
  }
  void NewFile(const char* id, const char* size) {
    View()->runDialog = [&](QDialog& dialog) {
      auto& d = dynamic_cast<CNewFileDialog&>(dialog);
      d.idEdit->setText(id);
      d.sizeEdit->setText(size);
      d.typeList->setCurrentIndex(2);
      d.okButton->click();
      return d.result();
    };
    frame_->OnCommand(ID_NEW_FILE);
  }

  // user_ is declared before doc_ because members are built in declaration order and doc_ is
  // constructed with user_.
  ScriptedUser user_;
  CCardshelfDoc doc_{user_};
  std::unique_ptr<CMainFrame> frame_;
  platform::testing::TempDir dir_{"cardshelf-frame-"};
};

TEST_F(FrameTest, ANewImageShowsTheRootAloneAtPathRoot) {
  EXPECT_EQ(frame_->windowTitle(), "NewKvVfs - KV520虚拟文件系统管理器");
  EXPECT_EQ(Tree()->TopItem()->text(0), "KV520 VFS");
  EXPECT_EQ(ChildTexts(Tree()->TopItem()), QStringList{"ROOT DIR(MF)"});
  EXPECT_EQ(Tree()->RootItem()->childCount(), 0);
  EXPECT_EQ(Tree()->Tree()->currentItem(), Tree()->RootItem());
  EXPECT_EQ(GetCurrentPath(), "\\");
  EXPECT_EQ(frame_->PathPane()->text(), "当前路径：\\");
  // 61886 free bytes is what an empty image reports here, and it is the value each folder size in
  // the list tests is measured against.
  EXPECT_EQ(frame_->FreePane()->text(), "剩余空间 61886 字节");
  EXPECT_EQ(frame_->DialogBar()->windowTitle(), "VFS Info");
  EXPECT_TRUE(Rows().isEmpty());
  EXPECT_FALSE(Enabled(ID_DELETE_FOLDER));
  // ID_UNUSED_BUTTON1 is checked only to show that it stays disabled.
  EXPECT_FALSE(Enabled(ID_UNUSED_BUTTON1));
}

// In a narrow window the status bar's panes give way: none is drawn over another, and each
// shows its whole text, its text cut with "…" to the pane's width, or (no room) nothing.
TEST_F(FrameTest, TheStatusPanesOfANarrowWindowNeverOverlap) {
  // At 300 pixels wide the five panes cannot all show their full texts, which forces the give-way
  // rules.
  frame_->resize(300, 200);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
  QCoreApplication::processEvents();
  QStatusBar* bar = frame_->statusBar();
  ASSERT_LE(bar->width(), 300);
  std::vector<QLabel*> panes;
  for (QLabel* pane : bar->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
    if (pane->isVisible()) panes.push_back(pane);
  }
  ASSERT_EQ(panes.size(), 5u);  // the prompt, two empty panes, path and free space
  EXPECT_TRUE(std::find(panes.begin(), panes.end(), frame_->PathPane()) != panes.end());
  for (size_t i = 0; i < panes.size(); ++i) {
    SCOPED_TRACE(panes[i]->text().toStdString());
    const QRect r = panes[i]->geometry();
    EXPECT_TRUE(bar->rect().contains(r)) << r.x() << "+" << r.width();
    for (size_t j = i + 1; j < panes.size(); ++j)
      EXPECT_FALSE(r.intersects(panes[j]->geometry())) << panes[j]->text().toStdString();
    // ShownStatusText is the text the pane actually draws; it must fit the pane's content width.
    const QString shown = ShownStatusText(*panes[i]);
    EXPECT_LE(panes[i]->fontMetrics().horizontalAdvance(shown), panes[i]->contentsRect().width());
    // A cut text ends with an ellipsis (U+2026), and what comes before it is a prefix of the
    // pane's full text.
    const bool cut = shown.endsWith(QChar(0x2026)) && panes[i]->text().startsWith(shown.chopped(1));
    EXPECT_TRUE(shown == panes[i]->text() || shown.isEmpty() || cut) << shown.toStdString();
  }
}

TEST_F(FrameTest, FoldersShowInCreationOrderAndSelectingOneMakesItCurrent) {
  NewFolder("0001", "4096");
  NewFolder("0002", "2048");
  NewFolder("0003", "2048");
  EXPECT_TRUE(doc_.IsModified());
  EXPECT_EQ(ChildTexts(Tree()->RootItem()), (QStringList{"0001", "0002", "0003"}));
  EXPECT_EQ(Rows(), (QStringList{"0001", "0002", "0003"}));
  // The second column shows a folder as size/free: 0001 was made with 4096 bytes, and the free
  // pane below reports 3994 for it.
  EXPECT_EQ(View()->item(0, 1)->text(), "4096/3994");
  EXPECT_EQ(View()->item(0, 2)->text(), "文件夹");

  // Making a tree item current sets the current path and both panes, and empties the list for an
  // empty folder.
  Tree()->Tree()->setCurrentItem(TreeItem("0001"));
  EXPECT_EQ(GetCurrentPath(), "\\0001");
  EXPECT_EQ(frame_->PathPane()->text(), "当前路径：\\0001");
  EXPECT_EQ(frame_->FreePane()->text(), "剩余空间 3994 字节");
  EXPECT_TRUE(Rows().isEmpty());
  EXPECT_TRUE(Enabled(ID_DELETE_FOLDER));

  // Opening a folder row selects its tree item; the top item acts as the root.
  Tree()->Tree()->setCurrentItem(Tree()->TopItem());
  EXPECT_EQ(GetCurrentPath(), "\\");
  SelectRow("0002");
  // Opening a folder row moves the tree selection, the current path and the image's current folder
  // together.
  frame_->OnCommand(ID_OPEN_ENTRY);
  EXPECT_EQ(GetCurrentPath(), "\\0002");
  EXPECT_EQ(Tree()->Tree()->currentItem(), TreeItem("0002"));
  EXPECT_EQ(theVfs->GetCurrentFolder()->GetId(), 0x0002);
}

TEST_F(FrameTest, DeleteFolderAndEraseRootFollowTheAnswers) {
  NewFolder("0001", "4096");
  NewFolder("0002", "4096");
  // The modified mark is cleared, so the next checks show whether the delete sets it.
  doc_.SetModifiedFlag(false);
  Tree()->Tree()->setCurrentItem(TreeItem("0002"));
  // A declined delete leaves both the tree item and the unmodified mark.
  user_.asks = {false};
  frame_->OnCommand(ID_DELETE_FOLDER);
  EXPECT_NE(TreeItem("0002"), nullptr);
  EXPECT_FALSE(doc_.IsModified());
  user_.asks = {true};
  frame_->OnCommand(ID_DELETE_FOLDER);
  EXPECT_EQ(TreeItem("0002"), nullptr);
  // After the current folder is deleted, the tree falls back to the root item.
  EXPECT_EQ(Tree()->Tree()->currentItem(), Tree()->RootItem());
  EXPECT_EQ(Rows(), QStringList{"0001"});
  EXPECT_TRUE(doc_.IsModified());

  Tree()->Tree()->setCurrentItem(TreeItem("0001"));
  user_.asks = {true};
  // Erasing the root works while 0001 is current and leaves the root with no children.
  frame_->OnCommand(ID_ERASE_ROOT);
  EXPECT_EQ(Tree()->RootItem()->childCount(), 0);
  EXPECT_TRUE(Rows().isEmpty());
  EXPECT_EQ(user_.asked.back(), "擦除根目录将导致整个虚拟文件系统清空, 确实要擦除么? ");
}

TEST_F(FrameTest, CopyPasteRefusesDuplicatesAndStopsAtADeletedSource) {
  NewFolder("0001", "4096");
  NewFile("0002", "10");
  SelectRow("0002");
  // Paste is disabled while the clipboard is empty, because SetUp emptied it.
  EXPECT_FALSE(Enabled(ID_EDIT_PASTE));
  SelectRow("0001");
  frame_->OnCommand(ID_EDIT_COPY);
  EXPECT_TRUE(Enabled(ID_EDIT_PASTE));
  // Pasting 0001 into the root, where 0001 already exists, is refused with the already-exists
  // message.
  frame_->OnCommand(ID_EDIT_PASTE);
  EXPECT_EQ(user_.told.back(), "粘贴操作失败, 错误信息：文件或子目录已存在!");

  SelectRow("0002");
  frame_->OnCommand(ID_EDIT_COPY);
  Tree()->Tree()->setCurrentItem(TreeItem("0001"));
  View()->clearSelection();
  // With no row selected, the paste goes into the current folder 0001.
  frame_->OnCommand(ID_EDIT_PASTE);
  EXPECT_EQ(Rows(), QStringList{"0002"});

  // The source goes; its copy stays and the paste says it cannot read the source.
  Tree()->Tree()->setCurrentItem(Tree()->RootItem());
  SelectRow("0002");
  user_.asks = {true};
  frame_->OnCommand(ID_DELETE_ENTRIES);
  EXPECT_EQ(Rows(), QStringList{"0001"});
  Tree()->Tree()->setCurrentItem(TreeItem("0001"));
  View()->clearSelection();
  user_.told.clear();
  // The copy from the first paste is already in 0001, yet the error reported is the source read
  // failure, not a duplicate: the source is checked first.
  frame_->OnCommand(ID_EDIT_PASTE);
  EXPECT_EQ(user_.told, std::vector<std::string>{"粘贴操作出错，无法从原始位置读数据！"});

  // A new image leaves the clipboard's entries behind as well.
  SelectRow("0002");
  frame_->OnCommand(ID_EDIT_COPY);
  doc_.SetModifiedFlag(false);
  // FileNew replaces the image, but the clipboard keeps its entries. They now point into the old
  // image, so the paste fails the same way and adds nothing.
  ASSERT_TRUE(doc_.FileNew());
  user_.told.clear();
  frame_->OnCommand(ID_EDIT_PASTE);
  EXPECT_EQ(user_.told, std::vector<std::string>{"粘贴操作出错，无法从原始位置读数据！"});
  EXPECT_TRUE(Rows().isEmpty());
}

TEST_F(FrameTest, ImportEditAndExportAFile) {
  const std::string disk = (dir_.Path() / "in.bin").string();
  std::ofstream(disk, std::ios::binary) << "0123456789";
  View()->runDialog = [&](QDialog& dialog) {
    auto& d = dynamic_cast<CImportFileDialog&>(dialog);
    // The scripted path answers the file picker that OnBrowse opens.
    user_.paths = {disk};
    d.OnBrowse();
    d.idEdit->setText("0005");
    d.sizeEdit->setText("16");
    d.okButton->click();
    return d.result();
  };
  frame_->OnCommand(ID_IMPORT_FILE);
  ASSERT_EQ(Rows(), QStringList{"0005"});
  // The file takes the 16 bytes asked for, not the 10 bytes imported.
  EXPECT_EQ(View()->item(0, 1)->text(), "16");
  EXPECT_EQ(View()->item(0, 2)->text(), "可执行文件");

  SelectRow("0005");
  doc_.SetModifiedFlag(false);
  View()->runDialog = [&](QDialog& dialog) {
    auto& d = dynamic_cast<CEditFileDialog&>(dialog);
    d.editor->setFocus();
    // Typing "ab" into the hex editor overwrites the first byte, '0', with 0xAB.
    QTest::keyClicks(d.editor, "ab");
    d.okButton->click();
    return d.result();
  };
  frame_->OnCommand(ID_EDIT_FILE);
  EXPECT_TRUE(doc_.IsModified());

  const std::string out = (dir_.Path() / "out.bin").string();
  user_.paths = {out};
  frame_->OnCommand(ID_EXPORT_FILE);
  std::ifstream in(out, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
            std::string("\xAB" "123456789\0\0\0\0\0\0", 16));
}

TEST_F(FrameTest, AFailedOpenLeavesTreeListTitleAndMarkAlone) {
  NewFolder("0001", "4096");
  const std::string bad = (dir_.Path() / "bad.kvfs").string();
  std::ofstream(bad) << "this is no archive";
  // The modified document asks to save before opening; No lets the open go ahead without saving.
  user_.saveAnswers = {SaveAnswer::No};
  EXPECT_FALSE(frame_->OpenFile(bad));
  // The user sees the general message, then a blank line, then the reason with the file's path.
  EXPECT_EQ(user_.told.back(), "打开文件操作失败, 错误信息：无效的文件格式!\n\ncannot read " + bad +
                                  ": its content is not an image");
  EXPECT_EQ(ChildTexts(Tree()->RootItem()), QStringList{"0001"});
  EXPECT_EQ(Rows(), QStringList{"0001"});
  EXPECT_EQ(frame_->windowTitle(), "NewKvVfs - KV520虚拟文件系统管理器");
  // After the failed open, the old image stays, with its modified mark, title, tree and list.
  EXPECT_TRUE(doc_.IsModified());

  const std::string good = (dir_.Path() / "good.kvfs").string();
  // A saved and reopened image brings its folders back into the tree and its file name into the
  // title.
  ASSERT_TRUE(doc_.OnSaveDocument(good));
  ASSERT_TRUE(doc_.FileNew());
  EXPECT_EQ(Tree()->RootItem()->childCount(), 0);
  EXPECT_TRUE(frame_->OpenFile(good));
  EXPECT_EQ(ChildTexts(Tree()->RootItem()), QStringList{"0001"});
  EXPECT_EQ(frame_->windowTitle(), "good.kvfs - KV520虚拟文件系统管理器");
}

TEST_F(FrameTest, PinChangeStoresTheTypedPinAndMarksTheDocument) {
  NewFolder("0001", "4096");
  doc_.SetModifiedFlag(false);
  Tree()->Tree()->setCurrentItem(TreeItem("0001"));
  Tree()->runDialog = [&](QDialog& dialog) {
    auto& d = dynamic_cast<CModifyPasswordDialog&>(dialog);
    EXPECT_EQ(d.windowTitle(), "修改当前目录的密码");
    // The dialog starts from the folder's stored user PIN, which is the default one for a new
    // folder.
    EXPECT_EQ(d.GetUserPin(), "40961375");
    d.userPinEdit->setText("1234");
    d.okButton->click();
    return d.result();
  };
  frame_->OnCommand(ID_MODIFY_PIN);
  EXPECT_TRUE(doc_.IsModified());
  uint8_t pin[8];
  auto* folder = static_cast<KV520::CFolderHeader*>(FindEntryByPath(*theVfs, "\\0001"));
  ASSERT_NE(folder, nullptr);
  folder->GetUserPin(pin);
  // The typed "1234" is stored in the 8-byte PIN padded with zero bytes.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(pin), 8), std::string("1234\0\0\0\0", 8));

  Tree()->Tree()->setCurrentItem(Tree()->RootItem());
  // On the root, the dialog gets the root's title. Rejecting it is expected to store nothing,
  // though nothing after it checks that.
  Tree()->runDialog = [&](QDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "修改根目录的密码");
    return int(QDialog::Rejected);
  };
  frame_->OnCommand(ID_MODIFY_PIN);
}

TEST_F(FrameTest, MenuBarToolbarAndTreeBarCarryTheCommands) {
  kv::ui::CMenuBar* menu = frame_->MenuBar();
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->ButtonCount(), 4);
  EXPECT_EQ(menu->ButtonText(0), "文件(&F)");
  EXPECT_EQ(menu->ButtonText(3), "帮助(&H)");
  ASSERT_NE(frame_->ToolBar(), nullptr);
  // Buttons with no command stay disabled.
  EXPECT_FALSE(frame_->ToolBar()->ButtonForCommand(ID_UNUSED_BUTTON2)->isEnabled());
  EXPECT_EQ(frame_->ToolBar()->ButtonForCommand(ID_NEW_FOLDER)->toolTip(), "新建目录");

  // The menu's and the toolbar's items run the frame's commands.
  for (QAction* action : frame_->Actions(ID_VIEW_TREEBAR)) EXPECT_TRUE(action->isChecked());
  // The menu item hides the bar and unchecks every action bound to the command, the toolbar's too.
  menu->FindAction(ID_VIEW_TREEBAR)->trigger();
  EXPECT_FALSE(frame_->DialogBar()->isVisible());
  for (QAction* action : frame_->Actions(ID_VIEW_TREEBAR)) EXPECT_FALSE(action->isChecked());
  frame_->ToolBar()->ButtonForCommand(ID_VIEW_TREEBAR)->trigger();
  EXPECT_TRUE(frame_->DialogBar()->isVisible());

  // Enter and Escape in the tree leave the bar as it is.
  Tree()->Tree()->setFocus();
  // Keys that could close a dialog must not hide the tree dialog or its bar.
  QTest::keyClick(Tree()->Tree(), Qt::Key_Escape);
  QTest::keyClick(Tree()->Tree(), Qt::Key_Return);
  EXPECT_TRUE(frame_->DialogBar()->isVisible());
  EXPECT_TRUE(Tree()->isVisible());
}

TEST_F(FrameTest, ClosingAModifiedDocumentAsksAndCancelKeepsTheWindow) {
  NewFolder("0001", "4096");
  user_.saveAnswers = {SaveAnswer::Cancel};
  // Cancel at the save prompt makes close return false and keeps the window and the image.
  EXPECT_FALSE(frame_->close());
  EXPECT_TRUE(frame_->isVisible());
  EXPECT_NE(theVfs, nullptr);
  EXPECT_EQ(user_.asked.back(), "是否将改动保存到 NewKvVfs？");
  user_.saveAnswers = {SaveAnswer::No};
  EXPECT_TRUE(frame_->close());
  // No closes the window, and the image pointer is cleared with the document.
  EXPECT_EQ(theVfs, nullptr);
}

TEST_F(FrameTest, TheTreeBarTogglesAndIsChecked) {
  EXPECT_TRUE(frame_->Actions(ID_VIEW_TREEBAR).front()->isChecked());
  frame_->OnCommand(ID_VIEW_TREEBAR);
  EXPECT_FALSE(frame_->DialogBar()->isVisible());
  EXPECT_FALSE(frame_->Actions(ID_VIEW_TREEBAR).front()->isChecked());
  frame_->OnCommand(ID_VIEW_TREEBAR);
  EXPECT_TRUE(frame_->DialogBar()->isVisible());
}

// The menus show no images: the tree-bar item is a checkable item with a check mark
// drawn at its left while the bar is visible, and none while it is hidden.
TEST_F(FrameTest, MenusHaveNoImagesAndTheTreeBarItemShowsItsCheckMark) {
  kv::ui::CMenuBar* bar = frame_->MenuBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->ImageList().Count(), 0);
  for (QAction* action : bar->findChildren<QAction*>()) {
    EXPECT_TRUE(action->icon().isNull()) << action->text().toStdString();
  }
  QMenu* view = bar->Popup(2);
  ASSERT_NE(view, nullptr);
  QAction* treeBar = bar->FindAction(ID_VIEW_TREEBAR);
  ASSERT_NE(treeBar, nullptr);

  // Pixels of the check mark's colour in the check box at the item's left.
  const auto checkMarkPixels = [&] {
    // The menu is popped up and grabbed, then pixels of the palette's text colour are counted in
    // columns 2 to 17 across the tree-bar item's rows.
    view->popup(frame_->mapToGlobal(QPoint(10, 10)));
    const QImage shown = view->grab().toImage();
    const QRect item = view->actionGeometry(treeBar);
    const QColor mark = view->palette().color(QPalette::WindowText);
    int count = 0;
    for (int y = item.top(); y <= item.bottom(); ++y) {
      for (int x = 2; x < 18; ++x) count += shown.pixelColor(x, y) == mark ? 1 : 0;
    }
    view->close();
    return count;
  };
  EXPECT_TRUE(treeBar->isCheckable());
  EXPECT_TRUE(treeBar->isChecked());
  // More than ten such pixels are taken as a drawn check mark; none at all means no mark.
  EXPECT_GT(checkMarkPixels(), 10);
  frame_->OnCommand(ID_VIEW_TREEBAR);
  EXPECT_FALSE(treeBar->isChecked());
  EXPECT_EQ(checkMarkPixels(), 0);
}

// The "VFS Info" bar sits at the frame's left in no dock bar, as wide as its dialog plus
// edge and border; dragging its edge or body, double-clicking it and resizing the frame
// leave it where and as wide as it is.
TEST_F(FrameTest, TheTreeBarStaysAtTheLeftAsWideAsItsDialog) {
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
  kv::ui::CCoolDialogBar* bar = frame_->DialogBar();
  const int width = bar->Geometry().verticalSize.cx;
  // 200 is the tree dialog's width, and 6 covers the bar's edge and side border.
  EXPECT_EQ(width, 200 + 6);  // the tree dialog, then the bar's edge and side border
  EXPECT_EQ(frame_->dockWidgetArea(bar), Qt::NoDockWidgetArea);
  EXPECT_EQ(bar->features(), QDockWidget::NoDockWidgetFeatures);
  const QPoint corner = bar->mapTo(frame_.get(), QPoint(0, 0));
  EXPECT_EQ(corner.x(), 0);
  EXPECT_EQ(bar->width(), width);
  EXPECT_EQ(View()->mapTo(frame_.get(), QPoint(0, 0)).x(), width);

  // One point lies on the bar's right edge and one near its top, so both a resize drag and a move
  // drag are tried.
  for (const QPoint at : {QPoint(width - 2, 60), QPoint(width / 2, 2)}) {
    const QPoint inFrame = corner + at;
    QWidget* target = frame_->childAt(inFrame);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(bar->isAncestorOf(target));
    const QPoint p = target->mapFrom(frame_.get(), inFrame);
    const QPoint to = p + QPoint(120, 150);
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, p);
    // The move is sent straight to the widget under the press, with the left button held, as a
    // drag would deliver it.
    QMouseEvent drag(QEvent::MouseMove, QPointF(to), target->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(target, &drag);
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, to);
    // A double click could float a dock widget; the bar must stay docked.
    QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, p);
    QApplication::processEvents();
    EXPECT_FALSE(bar->isFloating());
    EXPECT_EQ(bar->width(), width);
    EXPECT_EQ(bar->mapTo(frame_.get(), QPoint(0, 0)), corner);
  }
  // Growing the frame keeps the bar's width, and the bar's height follows the view's.
  frame_->resize(frame_->width() + 200, frame_->height() + 100);
  QApplication::processEvents();
  EXPECT_EQ(bar->width(), width);
  EXPECT_EQ(bar->height(), View()->height());
}

// The two bands keep their rows at the top, the menu bar in the first and the toolbar in
// the second: dragging either by its grip (where a movable tool bar draws one) to the
// frame's left edge, into the other band's row or out of the window moves nothing, and
// the tree bar stays at the left.
TEST_F(FrameTest, TheBandsKeepTheirRowsWhereverTheirGripsAreDragged) {
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
  kv::ui::CAlphaToolBar* toolbar = frame_->ToolBar();
  kv::ui::CMenuBar* menu = frame_->MenuBar();
  kv::ui::CCoolDialogBar* treeBar = frame_->DialogBar();
  ASSERT_NE(toolbar, nullptr);
  ASSERT_NE(menu, nullptr);
  const QRect menuRow = menu->geometry();
  const QRect toolRow = toolbar->geometry();
  // The toolbar's row starts at or below the bottom of the menu bar's row.
  EXPECT_GE(toolRow.top(), menuRow.bottom());
  const int treeWidth = treeBar->width();

  for (QToolBar* band : {static_cast<QToolBar*>(toolbar), static_cast<QToolBar*>(menu)}) {
    SCOPED_TRACE(band->objectName().toStdString());
    // The option is marked movable and horizontal at the top, so the style reports where a grip
    // would be drawn even if the band draws none.
    QStyleOptionToolBar option;
    option.initFrom(band);
    option.features = QStyleOptionToolBar::Movable;
    option.state |= QStyle::State_Horizontal;
    option.toolBarArea = Qt::TopToolBarArea;
    const QPoint grip = band->style()->subElementRect(QStyle::SE_ToolBarHandle, &option, band).center();
    ASSERT_TRUE(band->rect().contains(grip));
    QToolBar* other = band == toolbar ? static_cast<QToolBar*>(menu) : static_cast<QToolBar*>(toolbar);

    // The three drop targets are the frame's left edge, the other band's row and a point above the
    // window and to its right.
    const QPoint leftEdge = frame_->mapToGlobal(QPoint(2, frame_->height() / 2));
    const QPoint otherRow = other->mapToGlobal(other->rect().center());
    const QPoint outside = frame_->mapToGlobal(QPoint(frame_->width() + 300, -150));
    for (const QPoint to : {leftEdge, otherRow, outside}) {
      SCOPED_TRACE(to.x());
      const QPoint inFrame = band->mapTo(frame_.get(), grip);
      QWidget* target = frame_->childAt(inFrame);
      ASSERT_NE(target, nullptr);
      const QPoint from = target->mapFrom(frame_.get(), inFrame);
      QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, from);
      const QPoint start = target->mapToGlobal(from);
      // The drag moves in ten steps, with events processed after each step, so any drag logic sees
      // a gradual movement.
      for (int step = 1; step <= 10; ++step) {
        const QPoint global = start + (to - start) * step / 10;
        const QPointF local = target->mapFromGlobal(QPointF(global));
        QMouseEvent move(QEvent::MouseMove, local, QPointF(global), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        QApplication::processEvents();
      }
      const QPointF local = target->mapFromGlobal(QPointF(to));
      QMouseEvent release(QEvent::MouseButtonRelease, local, QPointF(to), Qt::LeftButton, Qt::NoButton,
                          Qt::NoModifier);
      QApplication::sendEvent(target, &release);
      QApplication::processEvents();

      // After each drag, both bands keep their parent, stay docked and visible at the top, and
      // keep their geometry; the tree bar keeps its place and width.
      for (QToolBar* bar : {band, other}) {
        EXPECT_EQ(bar->parentWidget(), frame_.get());
        EXPECT_FALSE(bar->isFloating());
        EXPECT_TRUE(bar->isVisible());
        EXPECT_EQ(frame_->toolBarArea(bar), Qt::TopToolBarArea);
      }
      EXPECT_EQ(toolbar->geometry(), toolRow);
      EXPECT_EQ(menu->geometry(), menuRow);
      EXPECT_EQ(treeBar->mapTo(frame_.get(), QPoint(0, 0)).x(), 0);
      EXPECT_EQ(treeBar->width(), treeWidth);
      EXPECT_EQ(View()->mapTo(frame_.get(), QPoint(0, 0)).x(), treeWidth);
    }
  }
}

// A right click on either band, on its grip, on a button or on its empty part, opens
// nothing: the two rows are fixed, no popup hides them.
TEST_F(FrameTest, ARightClickOnTheBandsOpensNothing) {
  frame_->activateWindow();
  // The frame must be active, because a popup opened in an inactive window might not register as
  // the active popup.
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
  kv::ui::CAlphaToolBar* toolbar = frame_->ToolBar();
  kv::ui::CMenuBar* menu = frame_->MenuBar();
  const QWidget* button = toolbar->widgetForAction(toolbar->ButtonForCommand(ID_NEW_FOLDER));
  ASSERT_NE(button, nullptr);
  // One point each on the menu bar's grip, the menu bar's empty end, the toolbar's empty end and a
  // toolbar button.
  const QPoint points[] = {
      menu->mapTo(frame_.get(), QPoint(4, menu->height() / 2)),                         // the menu bar's grip
      menu->mapTo(frame_.get(), QPoint(menu->width() - 4, menu->height() / 2)),         // its empty part
      toolbar->mapTo(frame_.get(), QPoint(toolbar->width() - 4, toolbar->height() / 2)),  // the toolbar's
      button->mapTo(frame_.get(), button->rect().center()),
  };
  for (const QPoint& point : points) {
    SCOPED_TRACE(std::to_string(point.x()) + "," + std::to_string(point.y()));
    // Through the window, as the window system delivers a click: the platform's context-menu
    // event follows the right press.
    QTest::mouseClick(frame_->windowHandle(), Qt::RightButton, {}, point);
    QApplication::processEvents();
    QWidget* popup = QApplication::activePopupWidget();
    // The streamed class name is evaluated only when the check fails, which is when popup is
    // non-null.
    EXPECT_EQ(popup, nullptr) << popup->metaObject()->className();
    // Any popup that did open is closed, so the next point starts with none.
    if (popup != nullptr) popup->close();
    EXPECT_TRUE(menu->isVisible());
    EXPECT_TRUE(toolbar->isVisible());
  }
}

}  // namespace
}  // namespace kv::cardshelf
