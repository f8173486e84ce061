// The developer-PIN prompts against an emulated token whose root developer PIN is "12345"
// (padded with zero bytes to 24): what is sent, what cancel does, and what the batch
// prompt remembers.
#include "tokenforge/dev_pin_prompt.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "emulator/testing/token_daemon.h"
#include "tokenforge/testing/modal_driver.h"
#include "tokenforge/testing/test_application.h"
#include "ui/testing/user_input.h"
#include "vfs/card_type.h"

namespace kv::tokenforge {
namespace {

using testing::ModalDriver;
using testing::TypeAndAccept;

// SetUp copies these five characters into a zero-initialised DevPinBytes, so every byte after them
// stays zero.
constexpr char kRootPin[] = "12345";

// A click on the box's indicator, as a user makes it.
void ClickBox(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }

// Masks off the low eight bits of the result before comparing with KV_E_INCORRECT_PIN, so the test
// does not depend on what the token puts in that byte.
bool IsIncorrectPin(uint32_t code) { return (code & 0xFFFFFF00u) == KV_E_INCORRECT_PIN; }

// Each test gets a fresh emulated token. SetUp changes its developer PIN from the card default to
// kRootPin and then drops the verification, so every prompt under test must verify again.
class DevPinPromptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Creates the QApplication on first use, because the prompts are widgets and cannot be built
    // without it.
    testing::TestApplication();
    // Puts the remembered-PIN state back to its starting values, so that no test sees what another
    // test's batch prompt stored.
    ResetRememberedDevPin();
    uint32_t count = 1;
    ASSERT_EQ(KVEnum(&context_, &count), KV_S_SUCCESS);
    // Opens the token and moves to its root directory before any PIN command is sent.
    ASSERT_EQ(KVOpen(&context_), KV_S_SUCCESS);
    ASSERT_EQ(KVChangeDir(&context_, "\\"), KV_S_SUCCESS);
    DevPinBytes defaultPin{}, rootPin{};
    // The default PIN is a full kDevPinLength bytes, taken from the card table at index 0.
    std::memcpy(defaultPin.data(), KV520::CardDefaultDevPin(0), kDevPinLength);
    // Only strlen bytes are copied, and the rest of rootPin stays zero; this gives the padded PIN
    // the prompts must reproduce.
    std::memcpy(rootPin.data(), kRootPin, std::strlen(kRootPin));
    // The change needs the default PIN verified first in the same directory.
    ASSERT_EQ(KVVerifyPin(&context_, defaultPin.data(), kDevPinLength, KV_DEV_PIN), KV_S_SUCCESS);
    ASSERT_EQ(KVChangePin(&context_, defaultPin.data(), kDevPinLength, rootPin.data(), kDevPinLength, KV_DEV_PIN, 15),
              KV_S_SUCCESS);
    ASSERT_EQ(KVChangeDir(&context_, "\\"), KV_S_SUCCESS);  // forgets the verification
  }
  // Closes the context opened in SetUp and resets the remembered state again, so it cannot leak
  // into the next test even if this one failed.
  void TearDown() override {
    KVClose(&context_);
    ResetRememberedDevPin();
  }

  // Counts the lines of token 0's command log. A log that cannot be opened counts as 0, because
  // getline fails at once.
  size_t LoggedCommands() const {
    std::ifstream log(daemon_.StateDir() / "token-0" / "commands.log");
    size_t lines = 0;
    for (std::string line; std::getline(log, line);) ++lines;
    return lines;
  }

  // Declared before context_, so it is constructed before the context is used and destroyed after
  // it. The --command-log option gives LoggedCommands a log to read.
  emulator::testing::TokenDaemon daemon_{emulator::testing::TokenDaemon::Options{1, true, {"--command-log"}}};
  KVContext context_{};
};

// Each case builds its own ModalDriver that types into the plain prompt and presses OK. Only the
// exact root PIN is accepted: a longer or shorter text is a different padded PIN.
TEST_F(DevPinPromptTest, PlainPromptSendsTheTypedTextPaddedToTwentyFourBytes) {
  struct Case {
    const char* typed;
    bool accepted;
  };
  // "12345" travels as 5 bytes and 19 zero bytes; one more character is another PIN.
  for (const Case& c : {Case{"12345", true}, Case{"123456", false}, Case{"1234", false}}) {
    ModalDriver driver;
    driver.Then<CCheckDevPwd>([&](CCheckDevPwd* d) { TypeAndAccept(d->PinEdit(), c.typed); });
    const uint32_t result = PromptDevPin(&context_);
    // Checks that the driver's step was used before the next case builds a new driver.
    EXPECT_TRUE(driver.Done());
    if (c.accepted) {
      EXPECT_EQ(result, KV_S_SUCCESS) << c.typed;
    } else {
      // std::hex prints a failing code in hexadecimal.
      EXPECT_TRUE(IsIncorrectPin(result)) << c.typed << " " << std::hex << result;
    }
  }
}

// Both prompts' fields hold the longest beginning of what is typed whose GBK bytes fit in
// the PIN's 24 (a Chinese character takes two), and OK sends exactly that: the token,
// whose root PIN is those bytes, accepts it.
TEST_F(DevPinPromptTest, ThePinFieldsHoldWhatTwentyFourBytesTakeAndSendIt) {
  struct Case {
    QString typed;
    QString shown;
    std::string rootPin;  // the GBK bytes of what is shown
  };
  const std::string kouLing = "\xBF\xDA\xC1\xEE";  // "口令" in GBK
  // First case: thirteen Chinese characters are 26 GBK bytes, so the field keeps twelve
  // characters, which are 24 bytes. Second case: thirty ASCII characters are cut to the first 24.
  const Case cases[] = {
      {QString::fromUtf8("口令口令口令口令口令口令口"), QString::fromUtf8("口令口令口令口令口令口令"),
       kouLing + kouLing + kouLing + kouLing + kouLing + kouLing},
      {QStringLiteral("abcdefghijklmnopqrstuvwxyz0123"), QStringLiteral("abcdefghijklmnopqrstuvwx"),
       "abcdefghijklmnopqrstuvwx"},
  };
  // The token's current root PIN. Each case changes it from this value to the case's bytes, so the
  // cases must run in order.
  const char* changedFrom = kRootPin;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    DevPinBytes from{}, to{};
    // strlen is safe here because neither kRootPin nor any case's GBK bytes contain a zero byte.
    std::memcpy(from.data(), changedFrom, std::strlen(changedFrom));
    std::memcpy(to.data(), c.rootPin.data(), c.rootPin.size());
    ASSERT_EQ(KVVerifyPin(&context_, from.data(), kDevPinLength, KV_DEV_PIN), KV_S_SUCCESS);
    ASSERT_EQ(KVChangePin(&context_, from.data(), kDevPinLength, to.data(), kDevPinLength, KV_DEV_PIN, 15),
              KV_S_SUCCESS);
    // Points into the case's string inside cases, which lives for the whole loop, so the next pass
    // can still read it.
    changedFrom = c.rootPin.c_str();

    // Clicks and types as a user does, so the field's own length limit applies. It then checks the
    // kept text and the password echo, and clicks the push button that findChild finds in the
    // prompt.
    const auto typeAndAccept = [&](QDialog* prompt, QLineEdit* edit) {
      EXPECT_TRUE(ui::testing::ClickWhereDrawn(edit));
      ui::testing::TypeText(edit, c.typed);
      EXPECT_EQ(edit->text().toStdString(), c.shown.toStdString());
      EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
      EXPECT_TRUE(ui::testing::ClickWhereDrawn(prompt->findChild<QPushButton*>()));
    };
    ModalDriver driver;
    // The steps are used in order: first the plain prompt opened by PromptDevPin, then the batch
    // prompt.
    driver.Then<CCheckDevPwd>([&](CCheckDevPwd* d) { typeAndAccept(d, d->PinEdit()); });
    driver.Then<CAUTOCHECKPSD>([&](CAUTOCHECKPSD* d) { typeAndAccept(d, d->PinEdit()); });
    ASSERT_EQ(KVChangeDir(&context_, "\\"), KV_S_SUCCESS);  // forgets the verification
    EXPECT_EQ(PromptDevPin(&context_), KV_S_SUCCESS);
    ASSERT_EQ(KVChangeDir(&context_, "\\"), KV_S_SUCCESS);
    // The reset makes the batch prompt open empty, so it is typed into rather than filled from
    // memory.
    ResetRememberedDevPin();
    EXPECT_EQ(PromptDevPinBatch(&context_), KV_S_SUCCESS);
    EXPECT_TRUE(driver.Done());
    // The remembered PIN holds the shown text as UTF-8, the form toStdString gives, and not the
    // GBK bytes that were sent.
    EXPECT_EQ(theRememberedDevPin.View(), c.shown.toStdString());
  }
  // DevPinFromText zero-fills past the text: byte 3 after "abc" is 0.
  EXPECT_EQ(DevPinFromText(QStringLiteral("abc"))[3], 0);
}

// Escape on the plain prompt and reject on the batch prompt both give KV_E_DEVPIN_NOT_CHECK. The
// unchanged line count of the command log shows that neither sent a command to the token.
TEST_F(DevPinPromptTest, CancelReturnsDevPinNotCheckAndSendsNothing) {
  const size_t before = LoggedCommands();
  ModalDriver driver;
  driver.Then<CCheckDevPwd>([](CCheckDevPwd* d) { QTest::keyClick(d, Qt::Key_Escape); });
  driver.Then<CAUTOCHECKPSD>([](CAUTOCHECKPSD* d) { d->reject(); });
  EXPECT_EQ(PromptDevPin(&context_), KV_E_DEVPIN_NOT_CHECK);
  EXPECT_EQ(PromptDevPinBatch(&context_), KV_E_DEVPIN_NOT_CHECK);
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(LoggedCommands(), before);
}

// What a batch prompt showed when it opened.
struct PromptLook {
  QString pin;
  bool readOnly = false;
  bool remember = false;
  bool autoVerify = false;
  bool autoVerifyEnabled = false;
  // Whether the prompt has an automatic OK waiting, as AutoConfirmPending reports it.
  bool pending = false;
};
// Reads the prompt's state at the moment of the call; steps call it before acting, so it records
// what the prompt opened with.
PromptLook LookAt(CAUTOCHECKPSD* d) {
  return {d->PinEdit()->text(),      d->PinEdit()->isReadOnly(),     d->RememberBox()->isChecked(),
          d->AutoVerifyBox()->isChecked(), d->AutoVerifyBox()->isEnabled(), d->AutoConfirmPending()};
}

TEST_F(DevPinPromptTest, BatchPromptRemembersAnAcceptedPinAndConfirmsItselfAfterwards) {
  ModalDriver driver;
  PromptLook first, second;
  driver.Then<CAUTOCHECKPSD>([&](CAUTOCHECKPSD* d) {
    first = LookAt(d);
    // The auto-verify box opens unchecked here, as first.autoVerify asserts, so one click sets it.
    ClickBox(d->AutoVerifyBox());
    TypeAndAccept(d->PinEdit(), kRootPin);
  });
  // The second prompt is left alone: it closes itself.
  driver.Then<CAUTOCHECKPSD>([&](CAUTOCHECKPSD* d) { second = LookAt(d); });

  EXPECT_EQ(PromptDevPinBatch(&context_), KV_S_SUCCESS);
  EXPECT_EQ(first.pin, QString());
  EXPECT_TRUE(first.remember);
  EXPECT_FALSE(first.autoVerify);
  EXPECT_FALSE(first.readOnly);
  EXPECT_EQ(theRememberedDevPin.View(), kRootPin);
  // Accepting with both boxes set stores both flags as 1 beside the PIN.
  EXPECT_EQ(theRememberDevPin, 1);
  EXPECT_EQ(theAutoVerifyDevPin, 1);

  // Changing directory forgets the verification, so the second batch call must verify again, this
  // time with the remembered PIN.
  ASSERT_EQ(KVChangeDir(&context_, "\\"), KV_S_SUCCESS);
  EXPECT_EQ(PromptDevPinBatch(&context_), KV_S_SUCCESS);
  EXPECT_TRUE(driver.Done());
  // The second prompt opens filled, read-only and with an OK pending; the step does nothing and
  // the prompt still returns success.
  EXPECT_EQ(second.pin, kRootPin);
  EXPECT_TRUE(second.readOnly);
  EXPECT_TRUE(second.pending);
}

// Remember is set but auto-verify is not. The field is filled yet editable and nothing is pending,
// so the step's accept is what sends the PIN.
TEST_F(DevPinPromptTest, RememberWithoutAutoVerifyFillsThePinAndWaitsForOk) {
  theRememberedDevPin.Assign(kRootPin);
  ModalDriver driver;
  PromptLook look;
  driver.Then<CAUTOCHECKPSD>([&](CAUTOCHECKPSD* d) {
    look = LookAt(d);
    d->accept();
  });
  EXPECT_EQ(PromptDevPinBatch(&context_), KV_S_SUCCESS);
  EXPECT_EQ(look.pin, kRootPin);
  EXPECT_FALSE(look.readOnly);
  EXPECT_FALSE(look.pending);
}

// Unchecking remember also unchecks and disables auto-verify. On accept it clears the remembered
// PIN and both flags, so the next prompt opens empty and nothing is pending.
TEST_F(DevPinPromptTest, ClearingRememberClearsAutoVerifyAndForgetsThePin) {
  theRememberedDevPin.Assign(kRootPin);
  theAutoVerifyDevPin = 1;
  ModalDriver driver;
  PromptLook afterClick, next;
  driver.Then<CAUTOCHECKPSD>([&](CAUTOCHECKPSD* d) {
    ClickBox(d->RememberBox());
    afterClick = LookAt(d);
    d->accept();
  });
  driver.Then<CAUTOCHECKPSD>([&](CAUTOCHECKPSD* d) {
    next = LookAt(d);
    d->reject();
  });
  EXPECT_EQ(PromptDevPinBatch(&context_), KV_S_SUCCESS);
  EXPECT_FALSE(afterClick.remember);
  EXPECT_FALSE(afterClick.autoVerify);
  EXPECT_FALSE(afterClick.autoVerifyEnabled);
  EXPECT_TRUE(theRememberedDevPin.Empty());
  EXPECT_EQ(theRememberDevPin, 0);
  EXPECT_EQ(theAutoVerifyDevPin, 0);

  EXPECT_EQ(PromptDevPinBatch(&context_), KV_E_DEVPIN_NOT_CHECK);
  EXPECT_EQ(next.pin, QString());
  EXPECT_FALSE(next.pending);
}

// Clicking auto-verify off cancels the pending OK and makes the field editable. Clicking it back
// on in the same step must not start a new automatic OK.
TEST_F(DevPinPromptTest, ClearingAutoVerifyStopsTheAutomaticOk) {
  theRememberedDevPin.Assign(kRootPin);
  theAutoVerifyDevPin = 1;
  ModalDriver driver;
  PromptLook before, after;
  driver.Then<CAUTOCHECKPSD>([&](CAUTOCHECKPSD* d) {
    before = LookAt(d);
    ClickBox(d->AutoVerifyBox());
    after = LookAt(d);
    ClickBox(d->AutoVerifyBox());  // set again: no new timer
    // ORs in the state after the second click, so a pending OK or a read-only field at either
    // point fails the test.
    after.pending = after.pending || d->AutoConfirmPending();
    after.readOnly = after.readOnly || d->PinEdit()->isReadOnly();
    d->accept();
  });
  EXPECT_EQ(PromptDevPinBatch(&context_), KV_S_SUCCESS);
  EXPECT_TRUE(before.pending);
  EXPECT_FALSE(after.pending);
  EXPECT_FALSE(after.readOnly);
}

// A wrong PIN is typed with the auto-verify box clicked. The result is refused, the remembered PIN
// and remember flag keep their values, and auto-verify is 0 afterwards although its box was
// clicked.
TEST_F(DevPinPromptTest, RefusedPinChangesNoneOfTheRememberedState) {
  theRememberedDevPin.Assign(kRootPin);
  ModalDriver driver;
  driver.Then<CAUTOCHECKPSD>([&](CAUTOCHECKPSD* d) {
    d->PinEdit()->setText(QStringLiteral("wrong"));
    ClickBox(d->AutoVerifyBox());
    d->accept();
  });
  EXPECT_TRUE(IsIncorrectPin(PromptDevPinBatch(&context_)));
  EXPECT_EQ(theRememberedDevPin.View(), kRootPin);
  EXPECT_EQ(theRememberDevPin, 1);
  EXPECT_EQ(theAutoVerifyDevPin, 0);
}

}  // namespace
}  // namespace kv::tokenforge
