// The modal-dialog driver of Tokenforge's window tests never waits without bound: a dialog
// that does not come, or one that no step is for, fails the test with a message naming
// both, and the code under test gets its dialogs back closed.
#include "tokenforge/testing/modal_driver.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "tokenforge/dev_pin_prompt.h"
#include "tokenforge/messages.h"
#include "tokenforge/testing/test_application.h"

namespace kv::tokenforge {
namespace {

using testing::ModalDriver;

constexpr std::chrono::milliseconds kShortLimit{300};

class ModalDriverBound : public ::testing::Test {
 protected:
  void SetUp() override { testing::TestApplication(); }
};

// A message box comes where the prompt was expected: it is named, closed, and the call
// that showed it returns.
TEST_F(ModalDriverBound, AMessageBoxNoStepIsForFailsTheTestAndIsClosed) {
  ModalDriver driver(kShortLimit);
  driver.Then<CCheckDevPwd>([](CCheckDevPwd*) {});
  EXPECT_NONFATAL_FAILURE(ShowTokenforgeMessage(nullptr, QStringLiteral("未找到加密锁")),
                          "waited 300 ms for kv::tokenforge::CCheckDevPwd; the modal dialog no step is for: "
                          "QMessageBox \"未找到加密锁\"");
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// A step's dialog does not come while a dialog acted on before stands open (a batch run
// waiting for its prompt): the test fails and the standing dialog is closed, with any
// that opens later.
TEST_F(ModalDriverBound, ADialogThatNeverComesFailsTheTestAndClosesTheOneStanding) {
  ModalDriver driver(kShortLimit);
  QDialog standing;
  driver.Then<QDialog>([&](QDialog*) {});  // stands: the step leaves it open
  driver.AcceptMessage();
  EXPECT_NONFATAL_FAILURE(standing.exec(), "waited 300 ms for QMessageBox; the modal dialog no step is for: none");
  QDialog another;
  EXPECT_EQ(another.exec(), QDialog::Rejected);
}

}  // namespace
}  // namespace kv::tokenforge
