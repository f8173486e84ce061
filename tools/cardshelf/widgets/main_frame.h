// CMainFrame: the frame around the file list: menu bar, toolbar, the status bar with the
// current path and free space, and the "VFS Info" bar hosting the folder tree. It routes
// every command to the view, the tree, the document or itself.
#pragma once

#include <QMainWindow>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QMenu;

namespace kv::ui {
class CAlphaToolBar;
class CCoolDialogBar;
class CMenuBar;
}

namespace kv::cardshelf {

class CCardshelfDoc;
class CCardshelfView;
class CTreeDialog;
class RecentFileList;
class UserPort;

class CMainFrame : public QMainWindow {
  Q_OBJECT
 public:
  CMainFrame(CCardshelfDoc& doc, UserPort& port, RecentFileList* recentFiles, QWidget* parent = nullptr);
  ~CMainFrame() override;

  // Carries out a command as the menus, toolbar, accelerators and popups do.
  void OnCommand(int id);
  // Brings every action's enabled and checked state up to date.
  void UpdateCommandUI();
  // The framework's command UI: whether a command is enabled, and checked (nothing for a
  // command without a check mark).
  bool IsCommandEnabled(int id) const;
  std::optional<bool> IsCommandChecked(int id) const;
  // Opens a file as a dropped or recent file is opened.
  bool OpenFile(const std::string& path);

  CCardshelfView* View() const { return m_view; }
  CTreeDialog* TreeDialog() const { return m_treeDialog; }
  kv::ui::CCoolDialogBar* DialogBar() const { return m_dialogBar; }
  kv::ui::CMenuBar* MenuBar() const { return m_menuBar; }
  kv::ui::CAlphaToolBar* ToolBar() const { return m_toolBar; }
  QLabel* PathPane() const { return m_pathPane; }
  QLabel* FreePane() const { return m_freePane; }
  // The actions of a command (menu and toolbar items).
  std::vector<QAction*> Actions(int id) const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  // None: the menu bar and the toolbar are two fixed rows, which a right click on their
  // band neither hides nor shows (Qt's main window would offer a popup that does).
  QMenu* createPopupMenu() override;

 private:
  static void SetPrompt(QAction* action, int id);
  static const std::vector<unsigned>& ToolbarCommands();
  void CreateMenus();
  void CreateAccelerators();
  void CreatePopups();
  void UpdateMenuItems(QMenu* popup);
  void CreateToolBar();
  void CreateStatusBar();
  void OnPathChanged(const std::string& path);
  void OnDeleteFolder();
  void OnEraseRoot();
  void UpdateTitle();
  void FillRecentFiles();

  CCardshelfDoc& m_doc;
  UserPort& m_port;
  RecentFileList* m_recent;
  CCardshelfView* m_view;
  CTreeDialog* m_treeDialog;
  kv::ui::CCoolDialogBar* m_dialogBar = nullptr;
  kv::ui::CMenuBar* m_menuBar = nullptr;
  kv::ui::CAlphaToolBar* m_toolBar = nullptr;
  QLabel* m_pathPane = nullptr;
  QLabel* m_freePane = nullptr;
  QMenu* m_fileMenu = nullptr;
  QAction* m_recentAnchor = nullptr;
  std::vector<QAction*> m_recentActions;
  std::multimap<int, QAction*> m_actions;
};

}  // namespace kv::cardshelf
