// The main frame: bars, status panes, command routing and the path notification.
#include "main_frame.h"

#include <QAction>
#include <QCloseEvent>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include "cardshelf/command_ids.h"
#include "cardshelf/current_path.h"
#include "cardshelf/document.h"
#include "cardshelf/folder_tree.h"
#include "cardshelf/recent_files.h"
#include "cardshelf/texts.h"
#include "cardshelf/user_port.h"
#include "cardshelf_view.h"
#include "frame_controls.h"
#include "icons.h"
#include "import_edit_dialogs.h"
#include "status_pane.h"
#include "tree_dialog.h"
#include "ui/alpha_toolbar.h"
#include "ui/cool_dialog_bar.h"
#include "ui/menu_bar.h"
#include "vfs/hex_id.h"

namespace kv::cardshelf {
namespace {

// The width of the status bar's two empty panes.
constexpr int kEmptyPaneWidth = 60;

// Status-bar prompt and tooltip of each command ("prompt\ntooltip").
const char* PromptOf(int id) {
  // Each text is "prompt\ntooltip". Commands not listed return null, and SetPrompt then leaves the
  // action as it is.
  switch (id) {
    case ID_FILE_NEW: return "建立新文档\n新建";
    case ID_FILE_OPEN: return "打开一个现有文档\n打开";
    case ID_FILE_SAVE: return "保存活动文档\n保存";
    case ID_FILE_SAVE_AS: return "用新名称保存活动文档\n另存为";
    case ID_APP_EXIT: return "退出应用程序；提示保存文档\n退出";
    case ID_APP_ABOUT: return "显示程序信息、版本号和版权\n关于";
    case ID_VIEW_TOOLBAR: return "显示或隐藏工具栏\n显隐工具栏";
    case ID_VIEW_STATUS_BAR: return "显示或隐藏状态栏\n显隐状态栏";
    case ID_VIEW_TREEBAR: return "是否显示文件系统树\n树视图";
    case ID_REFRESH_TREE: return "刷新当前视图\n刷新";
    case ID_EDIT_FILE: return "编辑选中文件\n编辑";
    case ID_EDIT_COPY: return "复制选定内容并将其放到剪贴板上\n复制";
    case ID_EDIT_PASTE: return "插入剪贴板内容\n粘贴";
    case ID_DELETE_ENTRIES: return "删除选中文件\n删除";
    case ID_NEW_FOLDER: return "新建一个目录\n新建目录";
    case ID_IMPORT_FILE: return "导入磁盘文件到虚拟文件系统\n导入";
    case ID_EXPORT_FILE: return "从虚拟文件系统导出文件到磁盘\n导出";
    default: return nullptr;
  }
}

// Only the six commands that CreateAccelerators walks have keys. Copy and paste each have two.
QList<QKeySequence> ShortcutsOf(int id) {
  switch (id) {
    case ID_EDIT_COPY: return {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)};
    case ID_EDIT_PASTE: return {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)};
    case ID_FILE_NEW: return {QKeySequence(Qt::CTRL | Qt::Key_N)};
    case ID_FILE_OPEN: return {QKeySequence(Qt::CTRL | Qt::Key_O)};
    case ID_FILE_SAVE: return {QKeySequence(Qt::CTRL | Qt::Key_S)};
    case ID_DELETE_ENTRIES: return {QKeySequence(Qt::Key_Delete)};
    default: return {};
  }
}

}  // namespace

// The view must be the central widget before CreateDialogBar, and the tree dialog gets its 200x300
// size first because the bar's width comes from its content. CreatePopups needs the menu bar, so
// it runs after CreateMenus. The path listener is installed after CreateStatusBar, so m_pathPane
// exists whenever OnPathChanged runs.
CMainFrame::CMainFrame(CCardshelfDoc& doc, UserPort& port, RecentFileList* recentFiles, QWidget* parent)
    : QMainWindow(parent),
      m_doc(doc),
      m_port(port),
      m_recent(recentFiles),
      m_view(new CCardshelfView(doc, port, this)),
      m_treeDialog(new CTreeDialog(doc, port)) {
  setWindowIcon(ProgramIcon());
  setCentralWidget(m_view);
  CreateMenus();
  CreateToolBar();
  CreateAccelerators();
  CreateStatusBar();
  m_treeDialog->resize(200, 300);
  m_dialogBar = CreateDialogBar(this, QStringLiteral("VFS Info"), m_treeDialog);
  setAcceptDrops(true);
  resize(800, 560);

  CreatePopups();

  connect(m_view, &CCardshelfView::refreshTreeRequested, this, [this] { m_treeDialog->OnRefreshTree(); });
  connect(m_view, &CCardshelfView::commandStateChanged, this, &CMainFrame::UpdateCommandUI);
  connect(m_treeDialog, &CTreeDialog::refreshListRequested, this, [this] { m_view->OnCommand(ID_REFRESH_LIST); });
  connect(m_treeDialog->Tree(), &QTreeWidget::currentItemChanged, this, &CMainFrame::UpdateCommandUI);
  if (m_dialogBar != nullptr) connect(m_dialogBar, &QDockWidget::visibilityChanged, this, &CMainFrame::UpdateCommandUI);

  SetPathChangedListener([this](const std::string& path) { OnPathChanged(path); });
  // The view and the tree drop what they hold of the image before the document releases it.
  m_doc.releasingImage = [this] {
    m_view->ReleaseImage();
    m_treeDialog->ReleaseImage();
  };
  // The path goes back to the root before the tree is rebuilt and the list is re-initialised. The
  // command state is refreshed last.
  m_doc.imageReplaced = [this] {
    SetCurrentPath("\\");
    m_treeDialog->RebuildFromRoot();
    m_view->OnInitialUpdate();
    UpdateCommandUI();
  };
  m_doc.titleChanged = [this] { UpdateTitle(); };
  m_doc.fileUsed = [this](const std::string& path) {
    if (m_recent != nullptr) m_recent->Add(path);
  };
  UpdateTitle();
  UpdateCommandUI();
}

CMainFrame::~CMainFrame() {
  // The bars and views outlive this object's own part while QWidget takes them down.
  for (QObject* sender : std::initializer_list<QObject*>{m_view, m_treeDialog, m_treeDialog->Tree(), m_dialogBar,
                                                        m_menuBar, m_toolBar}) {
    if (sender != nullptr) sender->disconnect(this);
  }
  SetPathChangedListener(nullptr);
  m_doc.releasingImage = nullptr;
  m_doc.imageReplaced = nullptr;
  m_doc.titleChanged = nullptr;
  m_doc.fileUsed = nullptr;
}

// Returning null means QMainWindow shows no right-click menu of its bars.
QMenu* CMainFrame::createPopupMenu() { return nullptr; }

// A prompt without a newline gives an empty tooltip, because value(1) is empty.
void CMainFrame::SetPrompt(QAction* action, int id) {
  if (const char* prompt = PromptOf(id)) {
    const QStringList parts = QString::fromUtf8(prompt).split(QLatin1Char('\n'));
    action->setStatusTip(parts.value(0));
    action->setToolTip(parts.value(1));
  }
}

// A command can have both a menu item and a toolbar button; every action stored for the id is
// returned.
std::vector<QAction*> CMainFrame::Actions(int id) const {
  std::vector<QAction*> actions;
  for (auto [it, end] = m_actions.equal_range(id); it != end; ++it) actions.push_back(it->second);
  return actions;
}

// 0 marks a separator. Of the 21 entries, 6 are separators and 15 are buttons, so the toolbar
// strip is 15 x 32 = 480 pixels wide.
const std::vector<unsigned>& CMainFrame::ToolbarCommands() {
  static const std::vector<unsigned> buttons = {
      ID_FILE_NEW,    ID_FILE_OPEN,   ID_FILE_SAVE,     0, ID_VIEW_TREEBAR, 0, ID_EDIT_COPY, ID_EDIT_PASTE,
      ID_DELETE_ENTRIES, 0,           ID_NEW_FOLDER,    ID_EDIT_FILE, 0, ID_IMPORT_FILE, ID_EXPORT_FILE, 0,
      ID_REFRESH_TREE, ID_APP_ABOUT,  ID_UNUSED_BUTTON1, 0, ID_UNUSED_BUTTON2};
  return buttons;
}

void CMainFrame::CreateMenus() {
  using Item = kv::ui::MenuTemplateItem;
  const kv::ui::MenuTemplate menu = {
      Item::Popup("文件(&F)", {Item::Command("新建(&N)\tCtrl+N", ID_FILE_NEW),
                               Item::Command("打开(&O)...\tCtrl+O", ID_FILE_OPEN),
                               Item::Command("保存(&S)\tCtrl+S", ID_FILE_SAVE),
                               Item::Command("另存为(&A)...", ID_FILE_SAVE_AS), Item::Separator(),
                               Item::Command("最近的文件(&R)", ID_FILE_MRU_FILE1), Item::Separator(),
                               Item::Command("退出(&X)", ID_APP_EXIT)}),
      Item::Popup("编辑(&E)", {Item::Command("复制(&C)\tCtrl+C", ID_EDIT_COPY),
                               Item::Command("粘贴(&P)\tCtrl+V", ID_EDIT_PASTE),
                               Item::Command("删除[&D]\tDelete", ID_DELETE_ENTRIES), Item::Separator(),
                               Item::Command("创建目录[&R]", ID_NEW_FOLDER), Item::Separator(),
                               Item::Command("创建文件[&N]", ID_NEW_FILE),
                               Item::Command("编辑文件[&E]", ID_EDIT_FILE)}),
      Item::Popup("视图(&W)", {Item::Command("工具栏(&T)", ID_VIEW_TOOLBAR),
                               Item::Command("状态栏(&S)", ID_VIEW_STATUS_BAR),
                               Item::Command("设备目录树(&M)", ID_VIEW_TREEBAR)}),
      Item::Popup("帮助(&H)", {Item::Command("关于 KV520虚拟文件系统(&A)...", ID_APP_ABOUT)}),
  };
  m_menuBar = CreateMenuBarControl(this, menu);
  // Without a menu bar, m_fileMenu and m_recentAnchor stay null, and FillRecentFiles then does
  // nothing.
  if (m_menuBar == nullptr) return;
  connect(m_menuBar, &kv::ui::CMenuBar::commandTriggered, this, [this](unsigned id) { OnCommand(static_cast<int>(id)); });
  connect(m_menuBar, &kv::ui::CMenuBar::initMenuPopup, this, [this](QMenu* popup, int) {
    // Whenever a popup opens, the recent files are rebuilt if it is the File popup. The stored
    // actions are updated, and then this popup's own items, which also covers items kept out of
    // m_actions, such as the recent-file anchor.
    if (popup == m_fileMenu) FillRecentFiles();
    UpdateCommandUI();
    UpdateMenuItems(popup);
  });
  // The File popup, the first one in the template.
  m_fileMenu = m_menuBar->Popup(0);
  // The recent-file item is a disabled placeholder; FillRecentFiles inserts the real entries above
  // it.
  m_recentAnchor = m_menuBar->FindAction(ID_FILE_MRU_FILE1);
  if (m_recentAnchor != nullptr) m_recentAnchor->setEnabled(false);
  for (int id : {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_APP_EXIT, ID_EDIT_COPY, ID_EDIT_PASTE,
                 ID_DELETE_ENTRIES, ID_NEW_FOLDER, ID_NEW_FILE, ID_EDIT_FILE, ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR,
                 ID_VIEW_TREEBAR, ID_APP_ABOUT}) {
    QAction* action = m_menuBar->FindAction(static_cast<unsigned>(id));
    if (action == nullptr) continue;
    // Only the three view toggles are checkable. UpdateCommandUI sets their check marks from
    // visibility.
    if (id == ID_VIEW_TOOLBAR || id == ID_VIEW_STATUS_BAR || id == ID_VIEW_TREEBAR) action->setCheckable(true);
    SetPrompt(action, id);
    m_actions.emplace(id, action);
  }
}

void CMainFrame::CreatePopups() {
  if (m_menuBar == nullptr) return;
  using Item = kv::ui::MenuTemplateItem;
  // Popup 137 of the tree and popup 138 of the list.
  const kv::ui::MenuTemplate popups = {
      Item::Popup("137", {Item::Command("刷新节点", ID_REFRESH_TREE), Item::Separator(),
                          Item::Command("删除", ID_DELETE_FOLDER), Item::Command("擦除根目录", ID_ERASE_ROOT),
                          Item::Separator(), Item::Command("修改密码", ID_MODIFY_PIN)}),
      Item::Popup("138", {Item::Command("打开", ID_OPEN_ENTRY), Item::Separator(),
                          Item::Command("刷新", ID_REFRESH_LIST), Item::Separator(),
                          Item::Command("复制(&C)\tCtrl+C", ID_EDIT_COPY),
                          Item::Command("粘贴(&V)\tCtrl+V", ID_EDIT_PASTE),
                          Item::Command("删除(&D)\tDelete", ID_DELETE_ENTRIES), Item::Separator(),
                          Item::Command("新建目录", ID_NEW_FOLDER), Item::Command("新建文件", ID_NEW_FILE),
                          Item::Separator(), Item::Command("编辑文件", ID_EDIT_FILE), Item::Separator(),
                          Item::Command("导入文件", ID_IMPORT_FILE), Item::Command("导出到磁盘", ID_EXPORT_FILE)}),
  };
  // The tree uses popup 0 and the list uses popup 1, in template order. If loading fails, neither
  // gets a context menu.
  if (!m_menuBar->LoadPopupMenu(popups)) return;
  // Deferred, so that the click that asked for a popup has ended before it runs.
  m_treeDialog->SetPopup([this](const QPoint& at) {
    QTimer::singleShot(0, this, [this, at] { m_menuBar->TrackContextPopup(0, at); });
  });
  m_view->SetPopup([this](const QPoint& at) {
    QTimer::singleShot(0, this, [this, at] { m_menuBar->TrackContextPopup(1, at); });
  });
}

void CMainFrame::UpdateMenuItems(QMenu* popup) {
  for (QAction* action : popup->actions()) {
    const int id = static_cast<int>(kv::ui::CMenuBar::CommandOf(action));
    // Actions without a command id (0) are left alone.
    if (id == 0) continue;
    action->setEnabled(IsCommandEnabled(id));
    if (const std::optional<bool> checked = IsCommandChecked(id)) {
      action->setCheckable(true);
      action->setChecked(*checked);
    }
  }
}

// Each key lives on a hidden action of the frame with window scope, so it works from any child.
// The tab text in a menu item is only a label. The shortcut runs its command whether or not the
// matching menu item or button is enabled; the state is refreshed first.
void CMainFrame::CreateAccelerators() {
  for (int id : {ID_EDIT_COPY, ID_EDIT_PASTE, ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_DELETE_ENTRIES}) {
    auto* accelerator = new QAction(this);
    accelerator->setShortcuts(ShortcutsOf(id));
    accelerator->setShortcutContext(Qt::WindowShortcut);
    connect(accelerator, &QAction::triggered, this, [this, id] {
      UpdateCommandUI();
      OnCommand(id);
    });
    addAction(accelerator);
  }
}

void CMainFrame::CreateToolBar() {
  const std::vector<unsigned>& buttons = ToolbarCommands();
  m_toolBar = CreateToolBarControl(this, buttons);
  if (m_toolBar == nullptr) return;
  connect(m_toolBar, &kv::ui::CAlphaToolBar::commandTriggered, this,
          [this](unsigned id) { OnCommand(static_cast<int>(id)); });
  for (unsigned id : buttons) {
    if (id == 0) continue;
    QAction* action = m_toolBar->ButtonForCommand(id);
    if (action == nullptr) continue;
    // Of the toolbar's buttons, only the tree toggle is checkable.
    if (id == ID_VIEW_TREEBAR) action->setCheckable(true);
    SetPrompt(action, static_cast<int>(id));
    m_actions.emplace(static_cast<int>(id), action);
  }
}

void CMainFrame::CreateStatusBar() {
  QStatusBar* bar = statusBar();
  // The prompt pane takes the room the others leave; every pane gives way in a narrow
  // window (CStatusPane) rather than being drawn over its neighbour.
  auto* message = new CStatusPane(0, bar);
  message->setFrameShape(QFrame::NoFrame);
  message->setText(QString::fromUtf8(text::kIdlePrompt));
  // The prompt pane stretches. The permanent panes follow on the right in the order they are
  // added: empty 60, path 160, free space 200, empty 60.
  bar->addWidget(message, 1);
  auto pane = [bar](int width) {
    auto* label = new CStatusPane(width, bar);
    bar->addPermanentWidget(label);
    return label;
  };
  pane(kEmptyPaneWidth);
  m_pathPane = pane(160);
  m_pathPane->setText(QString::fromUtf8(text::kPathPaneInitial));
  m_freePane = pane(200);
  m_freePane->setText(QString::fromUtf8(text::kFreePane));
  pane(kEmptyPaneWidth);
}

void CMainFrame::UpdateTitle() {
  // The title is shown as "document title - application title".
  setWindowTitle(QString::fromStdString(m_doc.GetTitle()) + QStringLiteral(" - ") + QString::fromUtf8(text::kAppTitle));
}

// The entries are rebuilt each time the File popup opens. Old actions are removed from the menu
// and deleted later rather than at once. The anchor is shown only when the list is empty, so an
// empty list shows the disabled placeholder. Entries are numbered from 1, so the third path reads
// "&3 path". Each lambda keeps its own copy of the path.
void CMainFrame::FillRecentFiles() {
  if (m_fileMenu == nullptr || m_recentAnchor == nullptr) return;
  for (QAction* action : m_recentActions) {
    m_fileMenu->removeAction(action);
    action->deleteLater();
  }
  m_recentActions.clear();
  const std::vector<std::string> items = m_recent != nullptr ? m_recent->Items() : std::vector<std::string>{};
  m_recentAnchor->setVisible(items.empty());
  for (size_t i = 0; i < items.size(); ++i) {
    auto* action = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QString::fromStdString(items[i])), this);
    const std::string path = items[i];
    connect(action, &QAction::triggered, this, [this, path] {
      // A recent file that no longer opens leaves the list, as the framework does.
      if (!m_doc.SaveModified()) return;
      if (!m_doc.OnOpenDocument(path) && m_recent != nullptr) m_recent->Remove(path);
      UpdateCommandUI();
    });
    m_fileMenu->insertAction(m_recentAnchor, action);
    m_recentActions.push_back(action);
  }
}

bool CMainFrame::OpenFile(const std::string& path) {
  // Opens through the document's FileOpen, refreshes the command state, and reports the document's
  // result.
  const bool opened = m_doc.FileOpen(path);
  UpdateCommandUI();
  return opened;
}

void CMainFrame::OnPathChanged(const std::string& path) {
  // The free space is that of the current folder, or 0 with no image or folder. It is shown as a
  // signed 32-bit number, so 0x80000000 prints as -2147483648.
  m_pathPane->setText(FormatText(text::kPathPane, {path}).c_str());
  const uint32_t free = theVfs != nullptr && theVfs->GetCurrentFolder() != nullptr
                            ? theVfs->GetCurrentFolder()->GetFreeSize()
                            : 0;
  m_freePane->setText(QString::fromStdString(FormatText(text::kFreePane, {std::to_string(static_cast<int32_t>(free))})));
  m_treeDialog->OnPathChanged();
}

void CMainFrame::OnCommand(int id) {
  // The view gets each command first. When it handles one, the frame's own cases are skipped, and
  // every path still ends with UpdateCommandUI.
  if (m_view->OnCommand(id)) {
    UpdateCommandUI();
    return;
  }
  switch (id) {
    case ID_FILE_NEW:
      m_doc.FileNew();
      break;
    case ID_FILE_OPEN:
      // When SaveModified returns false, or the file chooser is cancelled, nothing is opened.
      if (!m_doc.SaveModified()) break;
      if (const std::optional<std::string> path = m_port.ChooseOpenPath(text::kDocumentFilter)) m_doc.OnOpenDocument(*path);
      break;
    case ID_FILE_SAVE:
      m_doc.FileSave();
      break;
    case ID_FILE_SAVE_AS:
      m_doc.FileSaveAs();
      break;
    case ID_APP_EXIT:
      close();
      break;
    case ID_APP_ABOUT: {
      // Runs as a modal dialog and returns when it closes.
      CAboutDlg about(this);
      about.exec();
      break;
    }
    case ID_VIEW_TOOLBAR:
      if (m_toolBar != nullptr) m_toolBar->setVisible(!m_toolBar->isVisible());
      break;
    case ID_VIEW_STATUS_BAR:
      statusBar()->setVisible(!statusBar()->isVisible());
      break;
    case ID_VIEW_TREEBAR:
      if (m_dialogBar != nullptr) m_dialogBar->setVisible(!m_dialogBar->isVisible());
      break;
    case ID_REFRESH_TREE:
      m_treeDialog->OnRefreshTree();
      break;
    case ID_MODIFY_PIN:
      m_treeDialog->OnModifyPin();
      break;
    case ID_DELETE_FOLDER:
      OnDeleteFolder();
      break;
    case ID_ERASE_ROOT:
      OnEraseRoot();
      break;
    default:
      break;
  }
  UpdateCommandUI();
}

void CMainFrame::OnDeleteFolder() {
  QTreeWidgetItem* item = m_treeDialog->SelectedItem();
  const std::optional<std::string> path = CTreeDialog::RecordPath(item);
  // Nothing happens without a record path, without an image, or for the root item (no parent). For
  // the path \0001\0A2B, the parent path is \0001 and the id is parsed from its last four
  // characters, "0A2B". A top-level path like \0A2B gives an empty parent, which becomes "\".
  if (!path || theVfs == nullptr || item->parent() == nullptr) return;
  const std::string parentPath = path->substr(0, path->rfind('\\'));
  uint16_t id = 0;
  if (!KV520::ParseHexId(path->substr(path->size() - 4).c_str(), id)) return;
  const std::optional<bool> removed =
      DeleteFolderCommand(*theVfs, m_port, parentPath.empty() ? "\\" : parentPath, id);
  // No result means nothing was done. Otherwise the parent is selected before the refresh, since
  // the deleted folder's item goes away. Only a true result marks the document modified.
  if (!removed) return;
  m_treeDialog->SelectItem(item->parent());
  if (*removed) m_doc.SetModifiedFlag();
  m_treeDialog->OnRefreshTree();
}

void CMainFrame::OnEraseRoot() {
  // After an erase, the root is refilled and selected, and the list is refreshed to match.
  if (theVfs == nullptr || !EraseRootCommand(*theVfs, m_port)) return;
  m_doc.SetModifiedFlag();
  m_treeDialog->FillFolder(m_treeDialog->RootItem());
  m_treeDialog->SelectItem(m_treeDialog->RootItem());
  m_view->OnCommand(ID_REFRESH_LIST);
}

bool CMainFrame::IsCommandEnabled(int id) const {
  // View commands are decided by the view. Deleting a folder needs a record path for the tree
  // selection. The two unused buttons and the recent-file anchor are always disabled; every other
  // command is enabled.
  if (CCardshelfView::IsViewCommand(id)) return m_view->IsCommandEnabled(id);
  switch (id) {
    case ID_DELETE_FOLDER:
      return CTreeDialog::RecordPath(m_treeDialog->SelectedItem()).has_value();
    case ID_UNUSED_BUTTON1:
    case ID_UNUSED_BUTTON2:
    case ID_FILE_MRU_FILE1:
      return false;
    default:
      return true;
  }
}

std::optional<bool> CMainFrame::IsCommandChecked(int id) const {
  // Only the three view toggles have a checked state; it follows the visibility of their bar.
  switch (id) {
    case ID_VIEW_TREEBAR:
      return m_dialogBar != nullptr && m_dialogBar->isVisible();
    case ID_VIEW_TOOLBAR:
      return m_toolBar != nullptr && m_toolBar->isVisible();
    case ID_VIEW_STATUS_BAR:
      return statusBar()->isVisible();
    default:
      return std::nullopt;
  }
}

void CMainFrame::UpdateCommandUI() {
  // This covers the stored menu items and toolbar buttons. Popup items are handled separately by
  // UpdateMenuItems.
  for (auto& [id, action] : m_actions) {
    action->setEnabled(IsCommandEnabled(id));
    if (const std::optional<bool> checked = IsCommandChecked(id)) {
      action->setCheckable(true);
      action->setChecked(*checked);
    }
  }
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // When SaveModified returns false, the window stays open.
  if (!m_doc.SaveModified()) {
    event->ignore();
    return;
  }
  m_doc.OnCloseDocument();
  event->accept();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
  // Any drag that carries URLs is accepted here; dropEvent decides whether it opens.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  // Only the first URL counts, and only when it is a local file. Other drops are ignored.
  if (urls.isEmpty() || !urls.first().isLocalFile()) return;
  event->acceptProposedAction();
  OpenFile(urls.first().toLocalFile().toStdString());
}

}  // namespace kv::cardshelf
