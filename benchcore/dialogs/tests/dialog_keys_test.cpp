// Enter in each of the driver's dialogs, pressed where the user tabbed to: a focused button
// is pressed and no other, from any other control the default button; what the button does
// (a file dialog, the settings written or not, the value taken) is checked.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>

#include "dialogs/edit_dialog.h"
#include "dialogs/input_dialog.h"
#include "dialogs/setup_dialog.h"
#include "dialogs/tree_combo_box.h"
#include "dialogs/typed_value.h"
#include "fake_setup_services.h"
#include "platform/testing/temp_dir.h"
#include "ui/testing/user_input.h"

namespace benchcore::dialogs {
namespace {

namespace input = kv::ui::testing;

// Shows `dialog`, clicks into `start` and tabs to `target` (when it is not `start`).
void FocusAsUser(QDialog& dialog, QWidget* start, QWidget* target) {
  dialog.show();
  // Clicks and Tab keys reach the dialog only once it is the active window.
  ASSERT_TRUE(QTest::qWaitFor([&dialog] { return QApplication::activeWindow() == &dialog; }));
  ASSERT_TRUE(input::ClickWhereDrawn(start));
  // TabTo moves the focus with Tab keys as a user would, and the failure names the target.
  ASSERT_TRUE(input::TabTo(target)) << target->objectName().toStdString();
}

class SetupDialogKeys : public ::testing::Test {
 protected:
  SetupDialogKeys() {
    image = dir.Path() / "card.kvfs";
    testing::WriteImageWithFolders(image);
    // The settings point at the image just written: the file path is the root, the file ID is
    // 0001, real card 1 is chosen and the PIN is a 24-character one.
    services.settings = {image.string(), "\\", "0001", 1, "409613754096137540961375"};
    services.tokens = 1;  // the PIN field and "Verify" take the focus
  }
  kv::platform::testing::TempDir dir;
  std::filesystem::path image;
  testing::CFakeSetupServices services;
};

TEST_F(SetupDialogKeys, EnterPressesTheFocusedButtonElseOk) {
  struct Case {
    const char* focus;  // object name
    const char* pressed;
    std::function<void(testing::CFakeSetupServices&, CSetupDlg&, const QStringList& opened)> check;
  };
  // Checks that exactly one file dialog opened, that the setup dialog stayed open and that no
  // settings were written.
  const auto fileDialog = [](testing::CFakeSetupServices& s, CSetupDlg& d, const QStringList& opened) {
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(s.writes, 0);
  };
  const Case cases[] = {
      {"button5012", "button5012", fileDialog},
      {"button5020", "button5020", fileDialog},
      {"button5019", "button5019",
       [](testing::CFakeSetupServices& s, CSetupDlg& d, const QStringList&) {
         EXPECT_EQ(s.edited.size(), 1u);  // the image program was asked for
         EXPECT_TRUE(d.isVisible());
       }},
      {"button5014", "button5014",
       [](testing::CFakeSetupServices& s, CSetupDlg& d, const QStringList&) {
         // Initialise listed the blank entry and one token. Refresh now finds two tokens, making
         // three entries.
         EXPECT_EQ(d.DeviceList()->count(), 3);  // the second token is listed now
         EXPECT_EQ(s.writes, 0);
       }},
      {"button5017", "button5017",
       [](testing::CFakeSetupServices& s, CSetupDlg& d, const QStringList&) {
         EXPECT_EQ(s.verified.size(), 1u);
         EXPECT_TRUE(d.isVisible());
       }},
      {"button1", "button1",
       [](testing::CFakeSetupServices& s, CSetupDlg& d, const QStringList&) {
         EXPECT_EQ(d.result(), QDialog::Accepted);
         // OK writes the settings once through the fake's WriteSettings.
         EXPECT_EQ(s.writes, 1);
       }},
      {"button2", "button2",
       [](testing::CFakeSetupServices& s, CSetupDlg& d, const QStringList&) {
         EXPECT_EQ(d.result(), QDialog::Rejected);
         EXPECT_FALSE(d.isVisible());
         EXPECT_EQ(s.writes, 0);
       }},
      {"edit5016", "button1",
       [](testing::CFakeSetupServices& s, CSetupDlg& d, const QStringList&) {
         EXPECT_EQ(d.result(), QDialog::Accepted);
         EXPECT_EQ(s.writes, 1);
       }},
      {"edit5022", "button1", [](testing::CFakeSetupServices& s, CSetupDlg&, const QStringList&) { EXPECT_EQ(s.writes, 1); }},
  };
  // Each case resets the fake's counters and builds a fresh dialog.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.focus);
    services.writes = 0;
    services.tokens = 1;
    services.verified.clear();
    services.edited.clear();
    CSetupDlg dialog(services, true);
    dialog.Initialise();
    // The token count is raised after Initialise, so only a Refresh sees the second token.
    services.tokens = 2;  // what a refresh would find
    // Each case starts from the file ID field and tabs to the control it focuses.
    FocusAsUser(dialog, dialog.FileIdEdit(), dialog.findChild<QWidget*>(c.focus));
    QStringList opened;
    // Records which buttons Return clicked and which file dialogs opened. Exactly one button must
    // be clicked.
    const std::vector<QPushButton*> pressed = input::ButtonsClickedBy(&dialog, Qt::Key_Return, &opened);
    ASSERT_EQ(pressed.size(), 1u);
    EXPECT_EQ(pressed[0]->objectName(), c.pressed);
    c.check(services, dialog, opened);
    dialog.hide();
  }
}

TEST(InputDialogKeys, EnterPressesTheFocusedButtonElseOk) {
  struct Case {
    const char* focus;
    const char* pressed;
    int fileDialogs;
    int setups;
    bool accepted;
  };
  const Case cases[] = {
      {"button5020", "button5020", 1, 0, false}, {"button5007", "button5007", 1, 0, false},
      {"button5014", "button5014", 0, 1, false}, {"button1", "button1", 0, 0, true},
      {"edit5006", "button1", 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.focus);
    testing::CFakeSetupServices services;
    int setups = 0;
    // The setup callback counts its calls and returns true, as a setup that was accepted would.
    CInputDlg dialog(services, [&setups](QWidget*) { return ++setups, true; });
    dialog.SetData(nullptr, 4);
    dialog.Initialise();
    FocusAsUser(dialog, dialog.LengthEdit(), dialog.findChild<QWidget*>(c.focus));
    QStringList opened;
    const std::vector<QPushButton*> pressed = input::ButtonsClickedBy(&dialog, Qt::Key_Return, &opened);
    ASSERT_EQ(pressed.size(), 1u);
    EXPECT_EQ(pressed[0]->objectName(), c.pressed);
    EXPECT_EQ(opened.size(), c.fileDialogs);
    EXPECT_EQ(setups, c.setups);
    // A case counts as accepted only when the result is Accepted and the dialog has closed.
    EXPECT_EQ(dialog.result() == QDialog::Accepted && !dialog.isVisible(), c.accepted);
  }
}

// The typed-value dialog: Enter on OK or in the field takes the value, on Cancel drops it.
TEST(EditDialogKeys, EnterOnCancelTakesNoValue) {
  struct Case {
    const char* focus;
    bool taken;
  };
  // OK and Cancel are found by their button text, and edit5011 by its object name.
  for (const Case& c : {Case{"OK", true}, Case{"Cancel", false}, Case{"edit5011", true}}) {
    SCOPED_TRACE(c.focus);
    CEditDialog dialog(kTypedByte);
    QWidget* target = dialog.findChild<QWidget*>(c.focus);
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
      if (button->text() == c.focus) target = button;
    }
    ASSERT_NE(target, nullptr);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitFor([&dialog] { return QApplication::activeWindow() == &dialog; }));
    ASSERT_TRUE(input::ClickWhereDrawn(dialog.Edit()));
    // 300 does not fit a byte and is taken as 300 - 256 = 44, which is 0x2C.
    QTest::keyClicks(dialog.Edit(), "300");
    ASSERT_TRUE(input::TabTo(target));
    input::PressOnFocus(Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), c.taken ? QDialog::Accepted : QDialog::Rejected);
    // Cancel leaves the value empty.
    EXPECT_EQ(dialog.Value(), c.taken ? std::vector<uint8_t>{0x2C} : std::vector<uint8_t>{});
  }
}

}  // namespace
}  // namespace benchcore::dialogs
