// Acting on modal dialogs from a timer while the code under test waits in exec().
#include "tokenforge/testing/modal_driver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>

namespace kv::tokenforge::testing {
namespace {

// A modal widget as a failure names it: its class, and a message box's text.
QString Described(QWidget* widget) {
  // "none" appears when GiveUp is called with no unknown dialog.
  if (widget == nullptr) return QStringLiteral("none");
  QString text = QString::fromLatin1(widget->metaObject()->className());
  if (auto* box = qobject_cast<QMessageBox*>(widget)) text += QStringLiteral(" \"%1\"").arg(box->text());
  return text;
}

// A QDialog is ended as Rejected, so its exec() returns; any other modal widget is just closed.
void CloseAsCancelled(QWidget* widget) {
  if (auto* dialog = qobject_cast<QDialog*>(widget))
    dialog->done(QDialog::Rejected);
  else
    widget->close();
}

}  // namespace

ModalDriver::ModalDriver(std::chrono::milliseconds waitLimit) : waitLimit_(waitLimit) {
  connect(&timer_, &QTimer::timeout, this, &ModalDriver::Poll);
  // Polls every 10 ms; the timeouts arrive in the event loop that the code under test's exec()
  // runs.
  timer_.start(10);
}

ModalDriver& ModalDriver::AcceptMessage() {
  steps_.push_back({QStringLiteral("QMessageBox"), [this](QWidget* w) {
                      auto* box = qobject_cast<QMessageBox*>(w);
                      if (box == nullptr) return false;
                      messages_.push_back(box->text());
                      box->button(QMessageBox::Ok)->click();
                      return true;
                    }});
  return *this;
}

ModalDriver& ModalDriver::CancelUnexpected() {
  cancelUnexpected_ = true;
  return *this;
}

void ModalDriver::Poll() {
  // An active modal widget that is not visible counts as none.
  QWidget* modal = QApplication::activeModalWidget();
  if (modal != nullptr && !modal->isVisible()) modal = nullptr;
  // Unknown: a modal widget that no step has acted on yet.
  const bool unknown = modal != nullptr && !actedOn_.contains(modal);
  if (unknown && gaveUp_) {
    CloseAsCancelled(modal);
    return;
  }
  // A step never acts on the dialog it last acted on, so a dialog left open is not taken by the
  // next step. act() returns false for the wrong class and the step stays queued.
  if (modal != nullptr && modal != lastActedOn_ && !steps_.empty() && steps_.front().act(modal)) {
    lastActedOn_ = modal;
    actedOn_.push_back(modal);
    steps_.pop_front();
    waiting_.invalidate();
    return;
  }
  auto* dialog = qobject_cast<QDialog*>(modal);
  // Only QDialogs are cancelled here; other unknown modal widgets fall through to the wait below.
  if (unknown && cancelUnexpected_ && dialog != nullptr) {
    unexpected_.push_back(QString::fromLatin1(dialog->metaObject()->className()));
    lastActedOn_ = modal;
    actedOn_.push_back(modal);
    dialog->done(QDialog::Rejected);
    waiting_.invalidate();
    return;
  }
  // Waiting: for the next step's dialog, or for a dialog no step is for to go.
  if (steps_.empty() && !unknown) {
    waiting_.invalidate();
    return;
  }
  // The clock starts on the first poll of a wait and runs until a step acts, a dialog is cancelled
  // or nothing is awaited.
  if (!waiting_.isValid()) waiting_.start();
  // The open dialog is named in the failure only when no step has acted on it.
  if (waiting_.elapsed() >= waitLimit_.count()) GiveUp(unknown ? modal : nullptr);
}

void ModalDriver::GiveUp(QWidget* open) {
  const QString awaited = steps_.empty() ? QStringLiteral("no dialog") : steps_.front().awaited;
  ADD_FAILURE() << "ModalDriver: waited " << waitLimit_.count() << " ms for " << awaited.toStdString()
                << "; the modal dialog no step is for: " << Described(open).toStdString()
                << "; every modal dialog is closed as cancelled from now on";
  gaveUp_ = true;
  steps_.clear();
  waiting_.invalidate();
  // Innermost first; each exec() returns as the code under test unwinds.
  for (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal->isVisible();) {
    CloseAsCancelled(modal);
    QWidget* next = QApplication::activeModalWidget();
    // Stops the loop when closing leaves the same widget active, which would otherwise repeat for
    // ever.
    if (next == modal) break;  // it would not close
    modal = next;
  }
}

void TypeAndAccept(QLineEdit* edit, const QString& text) {
  // Sent as keystrokes, so the edit's length limit applies as it would to typing; Return then
  // presses the dialog's default button.
  QTest::keyClicks(edit, text);
  QTest::keyClick(edit, Qt::Key_Return);
}

}  // namespace kv::tokenforge::testing
