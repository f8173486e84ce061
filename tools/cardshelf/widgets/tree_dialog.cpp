// The folder tree dialog.
#include "tree_dialog.h"

#include <QApplication>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QTreeWidget>

#include "cardshelf/current_path.h"
#include "cardshelf/document.h"
#include "cardshelf/folder_tree.h"
#include "cardshelf/texts.h"
#include "folder_file_dialogs.h"
#include "icons.h"

namespace kv::cardshelf {
namespace {

// Holds an item's full record path. The top and root items have none, so PathOf gives them "\\".
constexpr int kPathRole = Qt::UserRole;

// Restores the cursor on every return from the scope that holds it.
struct WaitCursor {
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// The item's label is the last four characters of its record path. Children are inserted
// recursively at their own indices, and each item is expanded.
QTreeWidgetItem* NewFolderItem(const FolderNode& node, int index, QTreeWidgetItem* parent) {
  auto* item = new QTreeWidgetItem;
  const std::string& path = node.record.path;
  item->setText(0, QString::fromStdString(path.substr(path.size() - 4)));
  item->setData(0, kPathRole, QString::fromStdString(path));
  item->setIcon(0, TreeFolderIcon());
  parent->insertChild(index, item);
  for (size_t i = 0; i < node.children.size(); ++i) NewFolderItem(node.children[i], static_cast<int>(i), item);
  item->setExpanded(true);
  return item;
}

}  // namespace

// Starts with two fixed items, the token item and the root folder under it. No item is current, so
// no directory change happens until one is chosen.
CTreeDialog::CTreeDialog(CCardshelfDoc& doc, UserPort& port, QWidget* parent)
    : QWidget(parent), m_doc(doc), m_port(port), m_tree(new QTreeWidget(this)) {
  m_tree->setHeaderHidden(true);
  m_tree->setRootIsDecorated(true);
  m_tree->setIconSize(QSize(16, 16));
  m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
  QFont font(QStringLiteral("Monospace"));
  font.setStyleHint(QFont::TypeWriter);
  font.setPixelSize(16);
  font.setWeight(QFont::Light);
  m_tree->setFont(font);
  m_tree->setContextMenuPolicy(Qt::CustomContextMenu);

  m_top = new QTreeWidgetItem(m_tree, QStringList(QString::fromUtf8(text::kTopItem)));
  m_top->setIcon(0, QIcon(IconPixmap(IconId::Token, 16)));
  m_root = new QTreeWidgetItem(m_top, QStringList(QString::fromUtf8(text::kRootItem)));
  m_root->setIcon(0, TreeFolderIcon());
  m_top->setExpanded(true);
  m_tree->setCurrentItem(nullptr);

  // The lambda drops the signal's arguments; OnSelectionChanged reads the current item itself.
  connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { OnSelectionChanged(); });
  connect(m_tree, &QTreeWidget::customContextMenuRequested, this, &CTreeDialog::OnContextMenu);
}

CTreeDialog::~CTreeDialog() {
  // The items go with the tree; no selection change may reach the image meanwhile.
  m_tree->blockSignals(true);
}

// Gives nothing for a null item or for an item with no stored path, such as the top and root
// items.
std::optional<std::string> CTreeDialog::RecordPath(const QTreeWidgetItem* item) {
  if (item == nullptr) return std::nullopt;
  const QVariant path = item->data(0, kPathRole);
  if (!path.isValid()) return std::nullopt;
  return path.toString().toStdString();
}

std::string CTreeDialog::PathOf(const QTreeWidgetItem* item) const { return RecordPath(item).value_or("\\"); }

// The token item counts as the root, so choosing it acts on the root folder.
QTreeWidgetItem* CTreeDialog::SelectedItem() const {
  QTreeWidgetItem* item = m_tree->currentItem();
  return item == m_top ? m_root : item;
}

// setCurrentItem emits no change when the item is already current, so the handler is called
// directly to still change directory and refresh the list.
void CTreeDialog::SelectItem(QTreeWidgetItem* item) {
  if (m_tree->currentItem() == item) {
    OnSelectionChanged();
  } else {
    m_tree->setCurrentItem(item);
  }
}

void CTreeDialog::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  m_tree->setGeometry(rect().adjusted(2, 2, -3, -5));
}

// Signals are blocked so that removing items under the current one does not run OnSelectionChanged
// and change directory midway.
void CTreeDialog::DeleteItemTree(QTreeWidgetItem* item, bool withItem) {
  const QSignalBlocker blocker(m_tree);
  item->setExpanded(false);
  qDeleteAll(item->takeChildren());
  if (withItem) delete item;
}

// If the folder cannot be read, the existing items are left untouched. Only after a successful
// read are the old children deleted and rebuilt, with signals blocked.
void CTreeDialog::FillFolder(QTreeWidgetItem* item) {
  if (theVfs == nullptr || item == nullptr) return;
  const WaitCursor wait;
  const std::optional<std::vector<FolderNode>> nodes = cardshelf::FillFolder(*theVfs, PathOf(item));
  if (!nodes) return;
  DeleteItemTree(item, false);
  const QSignalBlocker blocker(m_tree);
  for (size_t i = 0; i < nodes->size(); ++i) NewFolderItem((*nodes)[i], static_cast<int>(i), item);
  item->setExpanded(true);
}

// A depth-first walk with a case-insensitive match. It does not stop at a match, and
// setCurrentItem is not blocked here, so each match runs OnSelectionChanged.
void CTreeDialog::SelectPathItem(QTreeWidgetItem* item) {
  const QString current = QString::fromStdString(GetCurrentPath());
  for (int i = 0; i < item->childCount(); ++i) {
    QTreeWidgetItem* child = item->child(i);
    const std::optional<std::string> path = RecordPath(child);
    if (path && QString::fromStdString(*path).compare(current, Qt::CaseInsensitive) == 0) {
      m_tree->setCurrentItem(child);
      child->setExpanded(true);
    }
    SelectPathItem(child);
  }
}

// Moves the image to the selected folder, records it as the shared current path, and asks for the
// file list to be refreshed.
void CTreeDialog::OnSelectionChanged() {
  if (theVfs == nullptr) return;
  QTreeWidgetItem* item = SelectedItem();
  if (item == nullptr) return;
  const std::string path = PathOf(item);
  theVfs->ChangeDir(path.c_str());
  SetCurrentPath(path);
  emit refreshListRequested();
}

// Rebuilds the selected item's subtree and reselects it with signals blocked, so the directory
// change and list refresh below happen once.
void CTreeDialog::OnRefreshTree() {
  QTreeWidgetItem* item = SelectedItem();
  if (item == nullptr || theVfs == nullptr) return;
  FillFolder(item);
  {
    const QSignalBlocker blocker(m_tree);
    m_tree->setCurrentItem(item);
  }
  const std::string path = PathOf(item);
  theVfs->ChangeDir(path.c_str());
  SetCurrentPath(path);
  emit refreshListRequested();
}

// SelectItem already changes directory and refreshes the list once; OnRefreshTree then rebuilds
// the root's subtree and does both again.
void CTreeDialog::RebuildFromRoot() {
  SelectItem(m_root);
  OnRefreshTree();
}

// Removes every folder item under the root and keeps the top and root items.
void CTreeDialog::ReleaseImage() { DeleteItemTree(m_root, false); }

void CTreeDialog::OnPathChanged() { SelectPathItem(m_root); }

// The item under the cursor is selected first, so the popup's commands act on it. m_popup receives
// the position in screen coordinates.
void CTreeDialog::OnContextMenu(const QPoint& position) {
  QTreeWidgetItem* item = m_tree->itemAt(position);
  if (item == nullptr) return;
  SelectItem(item);
  if (m_popup) m_popup(m_tree->viewport()->mapToGlobal(position));
}

void CTreeDialog::OnModifyPin() {
  QTreeWidgetItem* item = SelectedItem();
  if (item == nullptr || theVfs == nullptr) return;
  const std::optional<std::string> path = RecordPath(item);
  // An item without a record path, the root, falls back to the image's current folder.
  KV520::CUnknownHeader* entry = path ? FindEntryByPath(*theVfs, *path) : theVfs->GetCurrentFolder();
  if (entry == nullptr || !entry->IsFolder()) return;
  auto& folder = *static_cast<KV520::CFolderHeader*>(entry);
  const FolderPins shown = ReadFolderPins(folder);
  CModifyPasswordDialog dialog(this);
  dialog.SetDevPin(shown.devPin);
  dialog.SetUserPin(shown.userPin);
  dialog.SetRootFlag(item == m_root);
  if (runDialog(dialog) != QDialog::Accepted) return;
  // The old PINs go in with the new ones. The document is marked modified only after OK.
  StoreFolderPins(folder, shown, {dialog.GetDevPin(), dialog.GetUserPin()});
  m_doc.SetModifiedFlag();
}

}  // namespace kv::cardshelf
