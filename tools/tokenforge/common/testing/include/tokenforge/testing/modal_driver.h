// Drives the modal dialogs that the code under test opens with exec(): each queued step
// waits until a modal widget of its type is active, then runs its action on it (which
// usually closes it). Steps run in order, each on another dialog than the step before; a
// dialog that an action leaves open (a run dialog that stays while its run goes on) is
// not unexpected, and a later step may act on it again once it is active again.
//
//   ModalDriver driver;
//   driver.Then<CCheckDevPwd>([](CCheckDevPwd* d) { TypeAndAccept(d->PinEdit(), "1234"); });
//   driver.AcceptMessage();                 // the message box that follows; its text is kept
//   RunTheOperation();
//   EXPECT_TRUE(driver.Done());
//   EXPECT_EQ(driver.Messages(), QStringList{"..."});
//
// No wait is without bound: when a step's dialog has not come, or a modal dialog that no
// step is for has stood open, for the wait limit (kWaitLimit), the test fails saying what was
// awaited and what stood open instead, and every modal dialog is closed as cancelled from
// then on, so that the code under test returns instead of waiting for ever.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <deque>
#include <functional>

class QLineEdit;

namespace kv::tokenforge::testing {

class ModalDriver : public QObject {
 public:
  // Longer than any dialog of the code under test takes to come, under any load.
  static constexpr std::chrono::seconds kWaitLimit{60};

  explicit ModalDriver(std::chrono::milliseconds waitLimit = kWaitLimit);

  template <class Dialog>
  ModalDriver& Then(std::function<void(Dialog*)> action) {
    steps_.push_back({QString::fromLatin1(Dialog::staticMetaObject.className()), [action](QWidget* w) {
                        auto* dialog = qobject_cast<Dialog*>(w);
                        if (dialog == nullptr) return false;
                        action(dialog);
                        return true;
                      }});
    return *this;
  }
  // The next modal message box: keeps its text and presses OK.
  ModalDriver& AcceptMessage();

  // From now on a modal dialog that the next step is not for, or that comes when no step
  // is left, is closed as cancelled and its class name kept: a test of something that must
  // not ask fails on Unexpected() instead of waiting for ever.
  ModalDriver& CancelUnexpected();

  bool Done() const { return steps_.empty(); }
  const QStringList& Messages() const { return messages_; }
  const QStringList& Unexpected() const { return unexpected_; }

 private:
  struct Step {
    QString awaited;  // the class of the dialog it acts on, for the failure of a wait
    std::function<bool(QWidget*)> act;
  };

  void Poll();
  // Fails the test for a wait that went past the limit and closes every modal dialog.
  void GiveUp(QWidget* open);

  std::deque<Step> steps_;
  QPointer<QWidget> lastActedOn_;
  QList<QPointer<QWidget>> actedOn_;  // every dialog acted on, which may stand: none is unexpected
  QStringList messages_;
  bool cancelUnexpected_ = false;
  bool gaveUp_ = false;
  QStringList unexpected_;
  std::chrono::milliseconds waitLimit_;
  QElapsedTimer waiting_;  // since the wait under way began; invalid while none is
  QTimer timer_;
};

// Types `text` into the edit as keystrokes and presses Enter on it.
void TypeAndAccept(QLineEdit* edit, const QString& text);

}  // namespace kv::tokenforge::testing
