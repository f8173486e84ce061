// The notice that covers Tokenforge while not exactly one usable token is inserted. It
// checks again on every device change and ends itself when one usable token is there;
// Enter and Escape do nothing; its button ends the program.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace kv::tokenforge {

class CNotifyDialog : public QDialog {
  Q_OBJECT
 public:
  explicit CNotifyDialog(QWidget* parent = nullptr);

  // Registers for device changes and checks once before showing; returns Rejected at once
  // when one usable token is already there.
  int exec() override;

  QString Text() const;
  QPushButton* ExitButton() const { return exitButton_; }

  void CheckDevices();

  void accept() override {}  // OK does nothing
  void reject() override {}  // neither does Cancel (Escape)

 private:
  void Finish();

  QLabel* text_;
  QPushButton* exitButton_;
  bool finished_ = false;
};

}  // namespace kv::tokenforge
