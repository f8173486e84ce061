// Selecting the text of the edit that takes a dialog's first focus.
#include "ui/dialog_first_focus.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

namespace kv::ui {
namespace {

constexpr char kWatcherName[] = "kvFirstFocus";

// The edit whose text a focus on `widget` selects: the widget itself, or the line edit
// of an editable combo box.
QLineEdit* EditOf(QWidget* widget) {
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit;
  if (auto* combo = qobject_cast<QComboBox*>(widget); combo != nullptr && combo->isEditable()) return combo->lineEdit();
  return nullptr;
}

// Watches the application's focus until it first lands in its window, a child of it.
class FirstFocus : public QObject {
 public:
  explicit FirstFocus(QWidget* window) : QObject(window), window_(window) {
    setObjectName(kWatcherName);
    // focusChanged comes after the focus-in event, so nothing Qt does on it undoes the
    // selection.
    connection_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { OnFocus(now); });
  }

 private:
  void OnFocus(QWidget* now) {
    if (now == nullptr || now->window() != window_) return;
    disconnect(connection_);
    if (QLineEdit* edit = EditOf(now); edit != nullptr && !edit->text().isEmpty()) edit->selectAll();
    deleteLater();
  }

  QWidget* window_;
  QMetaObject::Connection connection_;
};

}  // namespace

void SelectTextOnFirstFocus(QWidget* window) {
  if (window == nullptr || !window->isWindow() || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
    return;
  if (window->findChild<QObject*>(kWatcherName, Qt::FindDirectChildrenOnly) != nullptr) return;  // watched already
  new FirstFocus(window);
}

}  // namespace kv::ui
