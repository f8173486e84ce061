// The file list view.
#include "cardshelf_view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <algorithm>

#include "cardshelf/command_ids.h"
#include "cardshelf/current_path.h"
#include "cardshelf/document.h"
#include "cardshelf/entry_clipboard.h"
#include "cardshelf/list_commands.h"
#include "cardshelf/list_rows.h"
#include "cardshelf/texts.h"
#include "cardshelf/user_port.h"
#include "folder_file_dialogs.h"
#include "icons.h"
#include "import_edit_dialogs.h"

namespace kv::cardshelf {
namespace {

// The entry's path is stored on the column-0 item, so selections can be resolved back to entries
// after the list is built.
constexpr int kPathRole = Qt::UserRole;

// row.image selects from the table: 0 gives a folder, 1 an open folder, 2 a data file and 3 an
// executable.
QIcon RowIcon(int image) {
  static const IconId kIcons[] = {IconId::Folder, IconId::FolderOpen, IconId::DataFile, IconId::Executable};
  return QIcon(IconPixmap(kIcons[image], 16));
}

}  // namespace

CCardshelfView::CCardshelfView(CCardshelfDoc& doc, UserPort& port, QWidget* parent)
    : QTableWidget(parent), m_doc(doc), m_port(port) {
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(true);
  setIconSize(QSize(16, 16));
  setWordWrap(false);
  verticalHeader()->hide();
  // Rows are the font height plus 4 pixels tall.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  horizontalHeader()->setHighlightSections(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  SetUpColumns();
  // Any selection change notifies the frame so it can re-evaluate IsCommandEnabled.
  connect(this, &QTableWidget::itemSelectionChanged, this, &CCardshelfView::commandStateChanged);
  // A double-click acts on the first selected row, which the click has just selected; rows without
  // a name cell are ignored.
  connect(this, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
    if (item(row, 0) != nullptr) OpenEntry();
  });
}

// The shared clipboard entries are emptied when the view goes, so nothing copied from it stays
// pasteable.
CCardshelfView::~CCardshelfView() { SetClipboardEntries({}); }

// These ten IDs are the only commands OnCommand accepts. IsCommandEnabled also falls back to this
// list for commands that do not depend on the selection.
bool CCardshelfView::IsViewCommand(int id) {
  switch (id) {
    case ID_OPEN_ENTRY:
    case ID_EDIT_FILE:
    case ID_REFRESH_LIST:
    case ID_EDIT_COPY:
    case ID_EDIT_PASTE:
    case ID_DELETE_ENTRIES:
    case ID_NEW_FOLDER:
    case ID_NEW_FILE:
    case ID_IMPORT_FILE:
    case ID_EXPORT_FILE:
      return true;
    default:
      return false;
  }
}

// clear() also drops the header labels, so they are set again here; column widths come from
// ColumnWidths for the current viewport width.
void CCardshelfView::SetUpColumns() {
  clear();
  setColumnCount(4);
  setHorizontalHeaderLabels({QString::fromUtf8(text::kColumnName), QString::fromUtf8(text::kColumnSize),
                             QString::fromUtf8(text::kColumnType), QString::fromUtf8(text::kColumnState)});
  const std::array<int, 4> widths = ColumnWidths(viewport()->width());
  for (int i = 0; i < 4; ++i) setColumnWidth(i, widths[static_cast<size_t>(i)]);
}

// Widths are recomputed after every resize so the four columns follow the viewport width.
void CCardshelfView::resizeEvent(QResizeEvent* event) {
  QTableWidget::resizeEvent(event);
  const std::array<int, 4> widths = ColumnWidths(viewport()->width());
  for (int i = 0; i < 4; ++i) setColumnWidth(i, widths[static_cast<size_t>(i)]);
}

void CCardshelfView::OnInitialUpdate() {
  SetUpColumns();
  OnRefresh();
}

void CCardshelfView::ReleaseImage() { setRowCount(0); }

// The list is rebuilt from scratch each time. With no image it stays empty and, because of the
// early return, sends no signal. The wait cursor covers only the build.
void CCardshelfView::OnRefresh() {
  setRowCount(0);
  if (theVfs == nullptr) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const std::vector<ListRow> rows = BuildListRows(*theVfs, GetCurrentPath());
  setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const ListRow& row = rows[static_cast<size_t>(r)];
    auto* name = new QTableWidgetItem(RowIcon(row.image), QString::fromStdString(row.idText));
    name->setData(kPathRole, QString::fromStdString(row.record.path));
    setItem(r, 0, name);
    setItem(r, 1, new QTableWidgetItem(QString::fromStdString(row.sizeText)));
    setItem(r, 2, new QTableWidgetItem(QString::fromUtf8(row.typeText.c_str())));
    setItem(r, 3, new QTableWidgetItem(QString()));
  }
  QApplication::restoreOverrideCursor();
  emit commandStateChanged();
}

// The selection model's order is sorted by row so records come back in row order. Each path is
// looked up again in the live image, and rows whose path no longer resolves are dropped.
std::vector<EntryRecord> CCardshelfView::SelectedRecords() const {
  std::vector<EntryRecord> records;
  if (theVfs == nullptr) return records;
  QList<QModelIndex> rows = selectionModel()->selectedRows();
  std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  for (const QModelIndex& index : rows) {
    const QTableWidgetItem* cell = item(index.row(), 0);
    if (cell == nullptr) continue;
    EntryRecord record;
    record.path = cell->data(kPathRole).toString().toStdString();
    record.entry = FindEntryByPath(*theVfs, record.path);
    if (record.entry != nullptr) records.push_back(std::move(record));
  }
  return records;
}

EntryRecord CCardshelfView::FirstSelected() const {
  const std::vector<EntryRecord> records = SelectedRecords();
  return records.empty() ? EntryRecord{} : records.front();
}

// Returns 0 when there is no image or no current folder.
uint32_t CCardshelfView::CurrentFreeBytes() const {
  return theVfs != nullptr && theVfs->GetCurrentFolder() != nullptr ? theVfs->GetCurrentFolder()->GetFreeSize() : 0;
}

// Only the first selected record is examined. Paste needs clipboard entries and either no
// selection or a first-selected folder. Refresh, new folder, new file and import are always
// enabled.
bool CCardshelfView::IsCommandEnabled(int id) const {
  const EntryRecord first = FirstSelected();
  const bool any = first.entry != nullptr;
  switch (id) {
    case ID_OPEN_ENTRY:
    case ID_EDIT_COPY:
    case ID_DELETE_ENTRIES:
      return any;
    case ID_EDIT_FILE:
    case ID_EXPORT_FILE:
      return any && !first.entry->IsFolder();
    case ID_EDIT_PASTE:
      return HasClipboardEntries() && (!any || first.entry->IsFolder());
    default:
      return IsViewCommand(id);
  }
}

// Any view command returns true, even when it is ignored because there is no image or it is
// disabled, so the caller treats it as handled.
bool CCardshelfView::OnCommand(int id) {
  if (!IsViewCommand(id)) return false;
  if (theVfs == nullptr || !IsCommandEnabled(id)) return true;
  switch (id) {
    case ID_OPEN_ENTRY:
    case ID_EDIT_FILE:
      OpenEntry();
      break;
    case ID_REFRESH_LIST:
      OnRefresh();
      break;
    case ID_EDIT_COPY:
      Copy();
      break;
    case ID_EDIT_PASTE:
      Paste();
      break;
    case ID_DELETE_ENTRIES:
      DeleteEntries();
      break;
    case ID_NEW_FOLDER:
      NewFolder();
      break;
    case ID_NEW_FILE:
      NewFile();
      break;
    case ID_IMPORT_FILE:
      Import();
      break;
    case ID_EXPORT_FILE:
      Export();
      break;
  }
  emit commandStateChanged();
  return true;
}

void CCardshelfView::contextMenuEvent(QContextMenuEvent* event) {
  if (m_popup) {
    // Command states are refreshed before the popup opens so its items show the current
    // enablement.
    emit commandStateChanged();
    m_popup(event->globalPos());
  }
}

// A folder becomes the current path and directory, and the list is rebuilt. A file is read with
// its type, edited in a dialog, and written back only if the dialog was accepted.
void CCardshelfView::OpenEntry() {
  const EntryRecord first = FirstSelected();
  if (first.entry == nullptr) return;
  if (first.entry->IsFolder()) {
    SetCurrentPath(first.path);
    theVfs->ChangeDir(first.path.c_str());
    OnRefresh();
    return;
  }
  const uint16_t id = first.entry->GetId();
  uint8_t type = 0;
  const std::optional<std::vector<uint8_t>> bytes = ReadFileForEdit(*theVfs, id, &type);
  if (!bytes) return;
  CEditFileDialog dialog(m_port, this);
  dialog.SetFileData(bytes->data(), static_cast<uint32_t>(bytes->size()), type);
  // The image is checked again after the modal dialog returns, before anything is written.
  if (runDialog(dialog) != QDialog::Accepted || theVfs == nullptr) return;
  WriteEditedFile(*theVfs, id, dialog.GetFileData());
  m_doc.SetModifiedFlag();
}

void CCardshelfView::Copy() {
  std::vector<EntryRecord> records = SelectedRecords();
  if (records.empty()) return;
  // The clipboard is tagged with the document's image serial, which Paste also passes to
  // PasteCommand.
  SetClipboardEntries({m_doc.ImageSerial(), std::move(records)});
}

void CCardshelfView::Paste() {
  // PasteCommand uses the callback to request a tree refresh; the document is marked modified only
  // when it reports success.
  if (PasteCommand(*theVfs, m_port, m_doc.ImageSerial(), [this] { emit refreshTreeRequested(); })) {
    m_doc.SetModifiedFlag();
  }
}

void CCardshelfView::DeleteEntries() {
  if (!m_port.Ask(text::kConfirmDeleteEntries)) return;
  // After the confirmation, a tree refresh is requested whether or not the delete succeeded.
  if (DeleteEntriesCommand(*theVfs, m_port, SelectedRecords())) m_doc.SetModifiedFlag();
  emit refreshTreeRequested();
}

void CCardshelfView::NewFolder() {
  CNewFolderDialog dialog(m_port, this);
  // The dialog is told how much free space the current folder has.
  dialog.SetFreeBytes(CurrentFreeBytes());
  if (runDialog(dialog) != QDialog::Accepted || theVfs == nullptr) return;
  // If the command fails, no refresh is requested and the document stays unmodified.
  if (!NewFolderCommand(*theVfs, m_port,
                        {dialog.GetFolderId(), dialog.GetSize(), dialog.GetDevPin(), dialog.GetUserPin()})) {
    return;
  }
  emit refreshTreeRequested();
  m_doc.SetModifiedFlag();
}

void CCardshelfView::NewFile() {
  CNewFileDialog dialog(m_port, this);
  dialog.SetFreeBytes(CurrentFreeBytes());
  if (runDialog(dialog) != QDialog::Accepted || theVfs == nullptr) return;
  if (!NewFileCommand(*theVfs, m_port, dialog.GetFileId(), dialog.GetFileType(), dialog.GetSize())) return;
  emit refreshTreeRequested();
  m_doc.SetModifiedFlag();
}

void CCardshelfView::Import() {
  CImportFileDialog dialog(m_port, this);
  dialog.SetFreeBytes(CurrentFreeBytes());
  if (runDialog(dialog) != QDialog::Accepted || theVfs == nullptr) return;
  const bool made =
      ImportCommand(*theVfs, m_port, dialog.GetFileName(), dialog.GetFileId(), dialog.GetFileType(), dialog.GetSize());
  // The tree is refreshed even after a failed import, but the document is marked modified only
  // when the file was made.
  emit refreshTreeRequested();
  if (made) m_doc.SetModifiedFlag();
}

// Only files are exported, and the save dialog starts with the entry's ID text as the name. The
// image is not changed, so the modified flag stays as it is.
void CCardshelfView::Export() {
  const EntryRecord first = FirstSelected();
  if (first.entry == nullptr || first.entry->IsFolder()) return;
  const uint16_t id = first.entry->GetId();
  const std::optional<std::string> path = m_port.ChooseSavePath(text::kDiskFilter, IdText(id), "BIN");
  if (!path || theVfs == nullptr) return;
  ExportCommand(*theVfs, m_port, id, *path);
}

}  // namespace kv::cardshelf
