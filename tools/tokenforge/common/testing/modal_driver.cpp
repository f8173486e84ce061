// Acting on modal dialogs from a timer while the code under test waits in exec().
#include "tokenforge/testing/modal_driver.h"

#include <QApplication>
#include <QLineEdit>
#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>

namespace kv::tokenforge::testing {

ModalDriver::ModalDriver() {
  connect(&timer_, &QTimer::timeout, this, &ModalDriver::Poll);
  timer_.start(10);
}

ModalDriver& ModalDriver::AcceptMessage() {
  steps_.push_back([this](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    if (box == nullptr) return false;
    messages_.push_back(box->text());
    box->button(QMessageBox::Ok)->click();
    return true;
  });
  return *this;
}

ModalDriver& ModalDriver::CancelUnexpected() {
  cancelUnexpected_ = true;
  return *this;
}

void ModalDriver::Poll() {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == nullptr || !modal->isVisible() || modal == lastActedOn_) return;
  if (!steps_.empty() && steps_.front()(modal)) {
    lastActedOn_ = modal;
    steps_.pop_front();
    return;
  }
  auto* dialog = qobject_cast<QDialog*>(modal);
  if (!cancelUnexpected_ || dialog == nullptr) return;
  unexpected_.push_back(QString::fromLatin1(dialog->metaObject()->className()));
  lastActedOn_ = modal;
  dialog->done(QDialog::Rejected);
}

void TypeAndAccept(QLineEdit* edit, const QString& text) {
  QTest::keyClicks(edit, text);
  QTest::keyClick(edit, Qt::Key_Return);
}

}  // namespace kv::tokenforge::testing
