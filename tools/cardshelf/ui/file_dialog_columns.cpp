// Size and date columns of Qt's file dialogs in the default locale, and a type column as
// wide as its types.
#include "ui/file_dialog_columns.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QLocale>
#include <QStyle>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cmath>

namespace kv::ui {
namespace {

// The columns of QFileSystemModel.
constexpr int kSizeColumn = 1;
constexpr int kTypeColumn = 2;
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

// Keeps the type column of a file dialog's detail view as wide as the longest type it lists:
// Qt sizes it for a short Latin type ("mp3Folder") and cuts Chinese ones ("纯…档"). The
// types come in as the model reads the folder, so it looks again after every change (once
// per burst), and when the dialog enters another folder. It only widens: a column the user
// made wider stays so.
class TypeColumnFitter : public QObject {
 public:
  TypeColumnFitter(QFileDialog* dialog, QTreeView* view) : QObject(view), view_(view) {
    again_.setSingleShot(true);
    connect(&again_, &QTimer::timeout, this, [this] { Fit(); });
    const auto later = [this] { again_.start(0); };
    QAbstractItemModel* model = view->model();
    connect(model, &QAbstractItemModel::rowsInserted, this, later);
    connect(model, &QAbstractItemModel::dataChanged, this, later);
    connect(model, &QAbstractItemModel::layoutChanged, this, later);
    connect(model, &QAbstractItemModel::modelReset, this, later);
    connect(dialog, &QFileDialog::directoryEntered, this, later);
    Fit();
  }

 private:
  void Fit() {
    const QAbstractItemModel* model = view_->model();
    const QModelIndex folder = view_->rootIndex();
    // Measured to the fraction of a pixel: the text is cut where it is wider than its room
    // by any part of one.
    const QFontMetricsF metrics(view_->font());
    qreal widest = 0;
    for (int row = 0, rows = model->rowCount(folder); row < rows; ++row)
      widest = std::max(widest, metrics.horizontalAdvance(model->index(row, kTypeColumn, folder).data().toString()));
    // The style draws an item's text inside a margin on either side.
    const int margins = 2 * (view_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view_) + 1);
    const int needed = static_cast<int>(std::ceil(widest)) + margins;
    if (view_->header()->sectionSize(kTypeColumn) < needed) view_->header()->resizeSection(kTypeColumn, needed);
  }

  QTreeView* view_;
  QTimer again_;
};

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
  new TypeColumnFitter(dialog, view);
}

void LocalizeEveryFileDialog() {
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr ||
      application->findChild<QObject*>(kWatcherName, Qt::FindDirectChildrenOnly) != nullptr)
    return;
  application->installEventFilter(new FileDialogWatcher(application));
}

}  // namespace kv::ui
