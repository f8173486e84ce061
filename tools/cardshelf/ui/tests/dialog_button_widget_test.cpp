// The kit's dialog buttons: Enter presses the focused one, the default one only while no
// other button has the focus, and the default look follows the focus and comes back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "ui/dialog_button.h"
#include "ui/testing/user_input.h"

namespace kv::ui {
namespace {

// A shown, active window: an edit, then two buttons and another edit, in tab order.
template <class Window>
struct Buttons {
  explicit Buttons(bool withDefault) {
    first->move(10, 10);
    ok->setGeometry(10, 40, 80, 24);
    cancel->setGeometry(100, 40, 80, 24);
    last->move(10, 70);
    if (withDefault) ok->setDefault(true);
    window.resize(220, 110);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_TRUE(testing::ClickWhereDrawn(first));
  }
  // The buttons that Enter on the focused widget clicked.
  std::vector<QPushButton*> Pressed(Qt::Key key = Qt::Key_Return, Qt::KeyboardModifiers modifiers = {}) {
    QSignalSpy okSpy(ok, &QPushButton::clicked);
    QSignalSpy cancelSpy(cancel, &QPushButton::clicked);
    testing::PressOnFocus(key, modifiers);
    std::vector<QPushButton*> pressed;
    for (int i = 0; i < okSpy.count(); ++i) pressed.push_back(ok);
    for (int i = 0; i < cancelSpy.count(); ++i) pressed.push_back(cancel);
    return pressed;
  }
  using List = std::vector<QPushButton*>;

  Window window;
  QLineEdit* first = new QLineEdit(&window);
  DialogButton* ok = new DialogButton("OK", &window);
  DialogButton* cancel = new DialogButton("Cancel", &window);
  QLineEdit* last = new QLineEdit(&window);
};

TEST(DialogButton, EnterPressesTheFocusedButtonElseTheDefault) {
  Buttons<QDialog> b(true);
  using List = Buttons<QDialog>::List;
  EXPECT_EQ(b.Pressed(), List{b.ok});  // from a field: the default
  EXPECT_EQ(b.Pressed(Qt::Key_Enter, Qt::KeypadModifier), List{b.ok});
  ASSERT_TRUE(testing::TabTo(b.cancel));
  EXPECT_EQ(b.Pressed(), List{b.cancel});
  EXPECT_EQ(b.Pressed(Qt::Key_Enter, Qt::KeypadModifier), List{b.cancel});
  EXPECT_TRUE(b.cancel->isDefault());  // the focused button shows as the default
  EXPECT_FALSE(b.ok->isDefault());
  ASSERT_TRUE(testing::TabTo(b.ok));
  EXPECT_EQ(b.Pressed(), List{b.ok});
  EXPECT_FALSE(b.cancel->isDefault());
  ASSERT_TRUE(testing::TabTo(b.last));  // the window's own default is back
  EXPECT_TRUE(b.ok->isDefault());
  EXPECT_FALSE(b.cancel->isDefault());
  EXPECT_EQ(b.Pressed(), List{b.ok});
  EXPECT_TRUE(b.window.isVisible());  // no button closes this dialog
}

// Without a default button of its own, a dialog stays without one: Enter in a field presses
// nothing, also after the focus was on a button.
TEST(DialogButton, ADialogWithoutDefaultKeepsNone) {
  Buttons<QDialog> b(false);
  using List = Buttons<QDialog>::List;
  EXPECT_EQ(b.Pressed(), List{});
  ASSERT_TRUE(testing::TabTo(b.cancel));
  EXPECT_EQ(b.Pressed(), List{b.cancel});
  ASSERT_TRUE(testing::TabTo(b.last));
  EXPECT_FALSE(b.ok->isDefault());
  EXPECT_FALSE(b.cancel->isDefault());
  EXPECT_EQ(b.Pressed(), List{});
}

// A dialog closed by Enter on a focused button has its own default again when it shows
// again and the focus leaves that button.
TEST(DialogButton, ADialogClosedFromAFocusedButtonKeepsItsDefault) {
  Buttons<QDialog> b(true);
  using List = Buttons<QDialog>::List;
  QObject::connect(b.cancel, &QPushButton::clicked, &b.window, &QDialog::reject);
  ASSERT_TRUE(testing::TabTo(b.cancel));
  EXPECT_EQ(b.Pressed(), List{b.cancel});
  EXPECT_FALSE(b.window.isVisible());
  b.window.show();
  ASSERT_TRUE(QTest::qWaitFor([&b] { return QApplication::activeWindow() == &b.window; }));
  ASSERT_TRUE(testing::ClickWhereDrawn(b.first));
  EXPECT_TRUE(b.ok->isDefault());
  EXPECT_FALSE(b.cancel->isDefault());
  EXPECT_EQ(b.Pressed(), List{b.ok});
}

// A page that is no dialog: the focused button takes Enter the same way.
TEST(DialogButton, OnAPlainWindowTheFocusedButtonTakesEnter) {
  Buttons<QWidget> b(true);
  using List = Buttons<QWidget>::List;
  ASSERT_TRUE(testing::TabTo(b.cancel));
  EXPECT_EQ(b.Pressed(), List{b.cancel});
  EXPECT_FALSE(b.ok->isDefault());
  ASSERT_TRUE(testing::TabTo(b.last));
  EXPECT_TRUE(b.ok->isDefault());
}

}  // namespace
}  // namespace kv::ui
