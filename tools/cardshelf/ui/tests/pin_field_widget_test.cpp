// PIN fields limited to their PIN's GBK bytes: typing at the end, into the middle and into
// a full field, pasting, a text the program sets, a transform, and a changed limit, for
// fields that drop what does not fit and fields that cut their text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

#include "ui/pin_field.h"
#include "ui/testing/user_input.h"

namespace kv::ui {
namespace {

// Text typed into a field that holds `start` with the caret at `caret`, and what the field
// then shows with its caret.
struct Typing {
  const char* start;
  int caret;
  const char* typed;
  const char* shown;
  int caretAfter;
};

// A shown field with the focus from a click where it is drawn.
class PinField : public ::testing::Test {
 protected:
  // Each typing into the field limited to 8 bytes as `overflow` says.
  void Check(PinFieldOverflow overflow, std::initializer_list<Typing> cases) {
    for (const Typing& c : cases) {
      SCOPED_TRACE(std::string(c.start) + " + " + c.typed);
      LimitPinField(&edit, 8, overflow);
      Show(QString::fromUtf8(c.start), c.caret);
      testing::TypeText(&edit, QString::fromUtf8(c.typed));
      EXPECT_EQ(edit.text().toStdString(), c.shown);
      EXPECT_EQ(edit.cursorPosition(), c.caretAfter);
      EXPECT_EQ(edit.echoMode(), QLineEdit::Password);
    }
  }
  void Show(const QString& text, int caret) {
    edit.setEchoMode(QLineEdit::Password);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    ASSERT_TRUE(testing::ClickWhereDrawn(&edit));
    edit.setText(text);
    edit.setCursorPosition(caret);
  }
  QLineEdit edit;
};

TEST_F(PinField, KeepsWhatFitsAndTheTextAfterTheCaret) {
  Check(PinFieldOverflow::Drop, {
                                    {"", 0, "口令口令口", "口令口令", 4},   // 10 GBK bytes typed into 8
                                    {"", 0, "1口令口令", "1口令口", 4},     // the last character would be split
                                    {"口令1", 3, "2345", "口令1234", 6},
                                    {"1234567", 0, "口", "1234567", 0},    // one byte left: no Chinese character
                                    {"1234567", 0, "口x", "x1234567", 1},
                                    {"12345678", 4, "9口", "12345678", 4},  // a full field changes nothing
                                    {"口令", 1, "abcdef", "口abcd令", 5},
                                });
}

TEST_F(PinField, APasteKeepsItsBeginningThatFits) {
  LimitPinField(&edit, 8);
  Show("ab", 1);
  QApplication::clipboard()->setText(QString::fromUtf8("口令口令口令"));
  QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(edit.text().toStdString(), "a口令口b");
  EXPECT_EQ(edit.cursorPosition(), 4);
}

TEST_F(PinField, TheTransformComesBeforeTheCutAndALimitCanChange) {
  LimitPinField(&edit, 4, PinFieldOverflow::Drop, [](const QString& text) { return text.toUpper(); });
  Show("", 0);
  testing::TypeText(&edit, "ab");
  EXPECT_EQ(edit.text(), "AB");
  testing::TypeText(&edit, QString::fromUtf8("口c"));
  EXPECT_EQ(edit.text().toStdString(), "AB口");

  LimitPinField(&edit, 8);  // a longer PIN, no transform: the text stays
  EXPECT_EQ(edit.text().toStdString(), "AB口");
  testing::TypeText(&edit, "cdefg");
  EXPECT_EQ(edit.text().toStdString(), "AB口cdef");
  LimitPinField(&edit, 3);  // a shorter one cuts the text now
  EXPECT_EQ(edit.text().toStdString(), "AB");
  EXPECT_EQ(edit.cursorPosition(), 2);
}

// A field that cuts keeps the beginning of whatever its text becomes: what is typed into the
// middle of a full field stays and the end goes, with the caret after the last character.
TEST_F(PinField, ACuttingFieldKeepsTheBeginningOfEveryChange) {
  Check(PinFieldOverflow::Cut, {
                                   {"", 0, "1234567890", "12345678", 8},
                                   {"12345678", 4, "x", "1234x567", 8},  // into the middle of a full field
                                   {"12345678", 0, "口", "口123456", 7},  // a Chinese character takes two bytes
                                   {"1234567", 7, "口", "1234567", 7},    // one byte left: it does not go in
                                   {"口令口令", 1, "a", "口a令口", 4},    // the last character would be split
                                   {"ab", 1, "cd", "acdb", 3},            // fits: the caret stays where typed
                               });
}

TEST_F(PinField, ACuttingFieldCutsAPasteAndATextTheProgramSets) {
  LimitPinField(&edit, 8, PinFieldOverflow::Cut, [](const QString& text) { return text.toUpper(); });
  Show("ab", 1);
  QApplication::clipboard()->setText(QString::fromUtf8("口令口令口令"));
  QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(edit.text().toStdString(), "A口令口");
  EXPECT_EQ(edit.cursorPosition(), 4);
  edit.setText("abcdefghijkl");  // the program's text is cut, not transformed
  EXPECT_EQ(edit.text(), "abcdefgh");
  EXPECT_EQ(edit.cursorPosition(), 8);

  // A field that drops shows the program's text as it is.
  LimitPinField(&edit, 8, PinFieldOverflow::Drop);
  edit.setText("abcdefghijkl");
  EXPECT_EQ(edit.text(), "abcdefghijkl");
}

}  // namespace
}  // namespace kv::ui
