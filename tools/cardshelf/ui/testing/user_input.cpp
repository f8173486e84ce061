// Clicks where a control is drawn, typing, and Tab through a window.
#include "ui/testing/user_input.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace kv::ui::testing {

QWidget* WidgetAt(QWidget* window, QPoint point) {
  QWidget* child = window->childAt(point);
  return child != nullptr ? child : window;
}

// Maps `point` (the control's own coordinates, the centre by default) into the window and clicks
// whichever widget is drawn there, in that widget's coordinates, so an overlapping sibling takes
// the click instead of the control.
bool ClickWhereDrawn(QWidget* control, Qt::MouseButton button, std::optional<QPoint> point,
                     Qt::KeyboardModifiers modifiers) {
  QWidget* window = control->window();
  const QPoint inWindow = control->mapTo(window, point.value_or(control->rect().center()));
  QWidget* hit = WidgetAt(window, inWindow);
  QTest::mouseClick(hit, button, modifiers, hit->mapFrom(window, inWindow));
  // A child counts as a hit: a click on an inner editor of a compound control still reached the
  // control.
  return hit == control || control->isAncestorOf(hit);
}

void TypeText(QWidget* widget, const QString& text) {
  for (const QChar typed : text) {
    // Characters below 0x80 go through QTest::keyClick, which derives the key from the character;
    // all others are sent as Qt::Key_unknown carrying the character as text, as an input method
    // delivers it.
    if (typed.unicode() < 0x80)
      QTest::keyClick(widget, typed.toLatin1());
    else
      QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(typed), Qt::NoModifier);
  }
}

std::vector<QWidget*> TabChain(int count, bool backwards) {
  std::vector<QWidget*> chain;
  for (int i = 0; i < count; ++i) {
    QWidget* focused = QApplication::focusWidget();
    if (focused == nullptr) break;
    // The hex editor keeps Tab for its columns: the keyboard leaves it with Ctrl+Tab.
    const Qt::KeyboardModifiers leave = focused->inherits("kv::ui::CHexEdit") ? Qt::ControlModifier : Qt::NoModifier;
    // Backwards is Key_Backtab with Shift held, plus Ctrl when leaving the hex editor.
    if (backwards)
      QTest::keyClick(focused, Qt::Key_Backtab, leave | Qt::ShiftModifier);
    else
      QTest::keyClick(focused, Qt::Key_Tab, leave);
    // The entry is whatever has the focus after the press: possibly the same widget when Tab does
    // not move it, or null.
    chain.push_back(QApplication::focusWidget());
  }
  return chain;
}

bool TabTo(QWidget* control, int most) {
  // Stops early when no widget has the focus, since TabChain then presses nothing and answers an
  // empty chain.
  for (int i = 0; i < most && QApplication::focusWidget() != control; ++i) {
    if (TabChain(1).empty()) break;
  }
  return QApplication::focusWidget() == control;
}

void PressOnFocus(Qt::Key key, Qt::KeyboardModifiers modifiers) {
  if (QWidget* focused = QApplication::focusWidget()) QTest::keyClick(focused, key, modifiers);
}

std::vector<QPushButton*> ButtonsClickedBy(QWidget* window, Qt::Key key, QStringList* opened) {
  std::vector<QPushButton*> clicked;
  std::vector<QMetaObject::Connection> connections;
  // Only the push buttons that exist in `window` now are watched; a button created by the key
  // press is not reported.
  for (QPushButton* button : window->findChildren<QPushButton*>()) {
    connections.push_back(
        QObject::connect(button, &QPushButton::clicked, [&clicked, button] { clicked.push_back(button); }));
  }
  // The timer fires only while an event loop runs, such as the one a modal dialog runs inside the
  // key press, so it closes each modal a click opens and lets PressOnFocus return.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [window, opened] {
    QWidget* modal = QApplication::activeModalWidget();
    // Skips `window` itself and a modal that is not yet shown; a later tick handles it.
    if (modal == nullptr || modal == window || !modal->isVisible()) return;
    if (opened != nullptr) opened->append(modal->windowTitle());
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    } else {
      modal->close();
    }
  });
  closer.start(10);
  PressOnFocus(key);
  closer.stop();
  // Disconnected before returning, because the slots capture the local `clicked` vector by
  // reference.
  for (const QMetaObject::Connection& connection : connections) QObject::disconnect(connection);
  return clicked;
}

}  // namespace kv::ui::testing
