// Drives the modal dialogs that the code under test opens with exec(): each queued step
// waits until a modal widget of its type is active, then runs its action on it (which
// usually closes it). Steps run in order, each on a dialog it has not acted on yet.
//
//   ModalDriver driver;
//   driver.Then<CCheckDevPwd>([](CCheckDevPwd* d) { TypeAndAccept(d->PinEdit(), "1234"); });
//   driver.AcceptMessage();                 // the message box that follows; its text is kept
//   RunTheOperation();
//   EXPECT_TRUE(driver.Done());
//   EXPECT_EQ(driver.Messages(), QStringList{"..."});
#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <functional>

class QLineEdit;

namespace kv::tokenforge::testing {

class ModalDriver : public QObject {
 public:
  ModalDriver();

  template <class Dialog>
  ModalDriver& Then(std::function<void(Dialog*)> action) {
    steps_.push_back([action](QWidget* w) {
      auto* dialog = qobject_cast<Dialog*>(w);
      if (dialog == nullptr) return false;
      action(dialog);
      return true;
    });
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
  void Poll();

  std::deque<std::function<bool(QWidget*)>> steps_;
  QPointer<QWidget> lastActedOn_;
  QStringList messages_;
  bool cancelUnexpected_ = false;
  QStringList unexpected_;
  QTimer timer_;
};

// Types `text` into the edit as keystrokes and presses Enter on it.
void TypeAndAccept(QLineEdit* edit, const QString& text);

}  // namespace kv::tokenforge::testing
