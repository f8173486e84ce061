// A dialog's first focus: the filled edit (or editable combo box) that takes it has its text
// selected, so typing replaces it; later focus changes and a return to the window are
// Qt's own; a page inside a window and a window whose first focus is a button are left as
// they are.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "ui/dialog_units.h"
#include "ui/testing/user_input.h"

namespace kv::ui {
namespace {

// A dialog of the kit's kind: sized in dialog units, `first` the first control of its
// focus chain, a second field "20" after it.
struct Dialog {
  explicit Dialog(const std::function<QWidget*(QDialog*)>& makeFirst) {
    first = makeFirst(&dialog);
    second = new QLineEdit(QStringLiteral("20"), &dialog);
    DialogUnits units;
    units.Place(first, 5, 5, 60, 12);
    units.Place(second, 5, 25, 60, 12);
    units.SizeDialog(&dialog, 80, 50);
  }
  bool ShowActive() {
    dialog.show();
    return QTest::qWaitForWindowActive(&dialog);
  }
  QDialog dialog;
  QWidget* first = nullptr;
  QLineEdit* second = nullptr;
};

QLineEdit* Edit(QDialog* parent, const char* text) { return new QLineEdit(QString::fromUtf8(text), parent); }

TEST(DialogFirstFocus, TheTextOfTheEditThatTakesItIsReplacedByWhatIsTyped) {
  struct Case {
    const char* name;
    std::function<QWidget*(QDialog*)> makeFirst;
    std::function<QLineEdit*(QWidget*)> edit;
    const char* typed;
    const char* after;
  };
  const auto itself = [](QWidget* w) { return qobject_cast<QLineEdit*>(w); };
  const Case cases[] = {
      {"line edit", [](QDialog* d) { return Edit(d, "0001"); }, itself, "0005", "0005"},
      {"password edit",
       [](QDialog* d) {
         QLineEdit* e = Edit(d, "40961375");
         e->setEchoMode(QLineEdit::Password);
         return e;
       },
       itself, "1234", "1234"},
      {"empty edit", [](QDialog* d) { return Edit(d, ""); }, itself, "7", "7"},
      {"editable combo box",
       [](QDialog* d) {
         auto* combo = new QComboBox(d);
         combo->setEditable(true);
         combo->addItem(QStringLiteral("C:\\Keil"));
         return combo;
       },
       [](QWidget* w) { return qobject_cast<QComboBox*>(w)->lineEdit(); }, "/opt/keil", "/opt/keil"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dialog d(c.makeFirst);
    ASSERT_TRUE(d.ShowActive());
    ASSERT_EQ(QApplication::focusWidget(), d.first);
    QTest::keyClicks(QApplication::focusWidget(), QString::fromUtf8(c.typed));
    EXPECT_EQ(c.edit(d.first)->text(), QString::fromUtf8(c.after));
    // Tab goes on as Qt does it: the next field's text selected too.
    testing::PressOnFocus(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), d.second);
    EXPECT_EQ(d.second->selectedText(), "20");
  }
}

// Only the first focus: after the user put the caret into the field, leaving the window and
// coming back keeps the caret where it was, with nothing selected.
TEST(DialogFirstFocus, AReturnToTheWindowKeepsTheCaret) {
  Dialog d([](QDialog* dialog) { return Edit(dialog, "0001"); });
  auto* edit = qobject_cast<QLineEdit*>(d.first);
  ASSERT_TRUE(d.ShowActive());
  ASSERT_EQ(edit->selectedText(), "0001");
  QTest::keyClick(edit, Qt::Key_End);
  QTest::keyClick(edit, Qt::Key_Left);
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  d.dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d.dialog));
  ASSERT_EQ(QApplication::focusWidget(), edit);
  EXPECT_EQ(edit->selectedText(), "");
  EXPECT_EQ(edit->cursorPosition(), 3);
}

// A first focus on a button selects nothing, also not in the field Tab then leaves alone
// when the user clicks into it.
TEST(DialogFirstFocus, AButtonThatTakesItLeavesTheFieldsAlone) {
  Dialog d([](QDialog* dialog) { return new QPushButton(QStringLiteral("OK"), dialog); });
  ASSERT_TRUE(d.ShowActive());
  ASSERT_EQ(QApplication::focusWidget(), d.first);
  ASSERT_TRUE(testing::ClickWhereDrawn(d.second));
  EXPECT_EQ(d.second->selectedText(), "");
}

}  // namespace
}  // namespace kv::ui
