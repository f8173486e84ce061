// Input for widget tests as a user gives it: a click lands on whatever widget is drawn at
// the point in the window, so a control that another widget covers does not get it; Tab
// and Shift+Tab go to the widget that has the keyboard focus.
//
//   EXPECT_TRUE(kv::ui::testing::ClickWhereDrawn(dialog.LengthEdit()));
//   const auto chain = kv::ui::testing::TabChain(9);   // the focus after each Tab
//   ASSERT_TRUE(kv::ui::testing::TabTo(cancel));
//   kv::ui::testing::PressOnFocus(Qt::Key_Return);
#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <Qt>
#include <optional>
#include <vector>

class QPushButton;
class QWidget;

namespace kv::ui::testing {

// The widget drawn at `point` (in `window`'s coordinates): the deepest visible child there
// that takes the mouse, or the window itself.
QWidget* WidgetAt(QWidget* window, QPoint point);

// Clicks `button` at `point` of `control` (its centre when none is given), sent to the
// widget really drawn there in the control's window. True when that widget is the control
// or one of its children (the click reached it).
bool ClickWhereDrawn(QWidget* control, Qt::MouseButton button = Qt::LeftButton, std::optional<QPoint> point = {},
                     Qt::KeyboardModifiers modifiers = {});

// Types `text` into `widget` one key press per character, each carrying its character as
// its text, as a keyboard or an input method gives it: QTest::keyClicks for texts beyond
// Latin-1 (Chinese characters).
void TypeText(QWidget* widget, const QString& text);

// Presses Tab (Shift+Tab when `backwards`) `count` times on the focused widget and answers
// the focused widget after each press. On a hex editor, which takes Tab for itself, it
// presses Ctrl+Tab (Ctrl+Shift+Tab), the keys that leave it.
std::vector<QWidget*> TabChain(int count, bool backwards = false);

// Presses Tab (as TabChain does) until `control` has the focus, at most `most` times; true
// when it got it.
bool TabTo(QWidget* control, int most = 32);

// Presses `key` on the widget that has the keyboard focus (nothing without one).
void PressOnFocus(Qt::Key key, Qt::KeyboardModifiers modifiers = {});

// Presses `key` on the focused widget and answers the push buttons of `window` that it
// clicked, in order. A modal window that a click opens (a file dialog, a message box) is
// closed once it shows; `opened`, when given, receives the titles of those windows.
std::vector<QPushButton*> ButtonsClickedBy(QWidget* window, Qt::Key key = Qt::Key_Return,
                                          QStringList* opened = nullptr);

}  // namespace kv::ui::testing
