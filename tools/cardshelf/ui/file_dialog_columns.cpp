// Size and date columns of Qt's file dialogs in the default locale.
#include "ui/file_dialog_columns.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLocale>
#include <QTreeView>

namespace kv::ui {
namespace {

// The columns of QFileSystemModel.
constexpr int kSizeColumn = 1;
constexpr int kDateColumn = 3;

// `index` mapped through the proxies in front of a file system model, or invalid.
QModelIndex FileModelIndex(QModelIndex index) {
  while (index.isValid()) {
    if (qobject_cast<const QFileSystemModel*>(index.model()) != nullptr) return index;
    const auto* proxy = qobject_cast<const QAbstractProxyModel*>(index.model());
    if (proxy == nullptr) return {};
    index = proxy->mapToSource(index);
  }
  return {};
}

constexpr char kWatcherName[] = "kvFileDialogWatcher";

// Shows every file dialog's columns in the default locale as it is shown.
class FileDialogWatcher : public QObject {
 public:
  explicit FileDialogWatcher(QObject* application) : QObject(application) { setObjectName(kWatcherName); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      if (auto* dialog = qobject_cast<QFileDialog*>(watched)) LocalizeFileDialogColumns(dialog);
    }
    return false;
  }
};

}  // namespace

QString CFileDialogColumns::Text(const QModelIndex& index) {
  const QString own = index.data(Qt::DisplayRole).toString();
  const QModelIndex file = FileModelIndex(index);
  const auto* model = file.isValid() ? qobject_cast<const QFileSystemModel*>(file.model()) : nullptr;
  // Folders have no size; a cell the model leaves empty stays empty.
  if (model == nullptr || own.isEmpty()) return own;
  if (file.column() == kSizeColumn && !model->isDir(file)) return QLocale().formattedDataSize(model->size(file));
  if (file.column() == kDateColumn) return QLocale().toString(model->lastModified(file), QLocale::ShortFormat);
  return own;
}

void CFileDialogColumns::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  option->text = Text(index);
}

void LocalizeFileDialogColumns(QFileDialog* dialog) {
  auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
  if (view == nullptr || qobject_cast<CFileDialogColumns*>(view->itemDelegateForColumn(kSizeColumn)) != nullptr)
    return;
  auto* columns = new CFileDialogColumns(view);
  view->setItemDelegateForColumn(kSizeColumn, columns);
  view->setItemDelegateForColumn(kDateColumn, columns);
  // The date column is as wide as Qt makes it for its own dates; a date in this locale may
  // be wider, and would be cut.
  const QString widest = QLocale().toString(QDateTime(QDate(2000, 12, 28), QTime(23, 59)), QLocale::ShortFormat);
  const int needed = view->fontMetrics().horizontalAdvance(widest) + 4 * view->fontMetrics().averageCharWidth();
  if (view->header()->sectionSize(kDateColumn) < needed) view->header()->resizeSection(kDateColumn, needed);
}

void LocalizeEveryFileDialog() {
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr ||
      application->findChild<QObject*>(kWatcherName, Qt::FindDirectChildrenOnly) != nullptr)
    return;
  application->installEventFilter(new FileDialogWatcher(application));
}

}  // namespace kv::ui
