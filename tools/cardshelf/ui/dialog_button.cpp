// Push buttons that take Enter while they have the focus.
#include "ui/dialog_button.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace kv::ui {

DialogButton::DialogButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
  setAutoDefault(false);
}

void DialogButton::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    click();
    event->accept();
    return;
  }
  QPushButton::keyPressEvent(event);
}

void DialogButton::focusInEvent(QFocusEvent* event) {
  // A popup (a menu, a drop-down) that takes the focus for a while changes nothing.
  if (event->reason() != Qt::PopupFocusReason && !isDefault()) {
    displaced_.clear();
    for (QPushButton* button : window()->findChildren<QPushButton*>()) {
      if (button != this && button->isDefault() && button->window() == window()) {
        displaced_.emplace_back(button);
        button->setDefault(false);
      }
    }
    setDefault(true);
    shownAsDefault_ = true;
  }
  QPushButton::focusInEvent(event);
}

void DialogButton::focusOutEvent(QFocusEvent* event) {
  if (event->reason() != Qt::PopupFocusReason && shownAsDefault_) {
    // The window's defaults show again, also when the window is closing (it may show
    // again), unless it named another one meanwhile or they went out of sight with their
    // page.
    const bool stillDefault = isDefault();
    shownAsDefault_ = false;
    setDefault(false);
    for (const QPointer<QPushButton>& button : displaced_) {
      if (stillDefault && button != nullptr && button->isVisibleTo(button->window())) button->setDefault(true);
    }
    displaced_.clear();
  }
  QPushButton::focusOutEvent(event);
}

}  // namespace kv::ui
