// CTreeDialog: the tree of the image's folders in the "VFS Info" bar. Its top item
// "KV520 VFS" and root item "ROOT DIR(MF)" stand for the root folder; every folder below
// has an item whose path is its record. Selecting an item makes its folder current.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "dialog_layout.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace kv::cardshelf {

class CCardshelfDoc;
class UserPort;

class CTreeDialog : public QWidget {
  Q_OBJECT
 public:
  CTreeDialog(CCardshelfDoc& doc, UserPort& port, QWidget* parent = nullptr);
  ~CTreeDialog() override;

  void FillFolder(QTreeWidgetItem* item);
  void DeleteItemTree(QTreeWidgetItem* item, bool withItem);
  void SelectPathItem(QTreeWidgetItem* item);
  void RebuildFromRoot();
  // Drops every folder item (the image behind them is about to go).
  void ReleaseImage();

  // Commands the frame forwards.
  void OnRefreshTree();
  void OnModifyPin();
  // WM_PATHCHANGED.
  void OnPathChanged();

  // The selected item, the top item counting as the root item; null without selection.
  QTreeWidgetItem* SelectedItem() const;
  // The record path of an item, or nothing for the top and root items.
  static std::optional<std::string> RecordPath(const QTreeWidgetItem* item);
  // Selects an item (its folder becomes current and the list refills).
  void SelectItem(QTreeWidgetItem* item);

  QTreeWidget* Tree() const { return m_tree; }
  QTreeWidgetItem* TopItem() const { return m_top; }
  QTreeWidgetItem* RootItem() const { return m_root; }
  // Shows the context popup at a screen point (the frame owns the popups).
  void SetPopup(std::function<void(const QPoint&)> popup) { m_popup = std::move(popup); }

  DialogRunner runDialog = RunDialog;

 signals:
  void refreshListRequested();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void OnSelectionChanged();
  void OnContextMenu(const QPoint& position);
  std::string PathOf(const QTreeWidgetItem* item) const;

  CCardshelfDoc& m_doc;
  UserPort& m_port;
  QTreeWidget* m_tree;
  QTreeWidgetItem* m_top;
  QTreeWidgetItem* m_root;
  std::function<void(const QPoint&)> m_popup;
};

}  // namespace kv::cardshelf
