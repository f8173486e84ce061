// CPagePin: page 3 of the main window, which changes the developer or the user PIN of one
// directory of the inserted token, with its retry count.
#pragma once

#include "tokenforge/pages/pin_logic.h"
#include "tokenforge/pages/token_page.h"

namespace kv::tokenforge {

class CPagePin : public CTokenPage {
  Q_OBJECT

 public:
  explicit CPagePin(QWidget* parent, const DeviceApi& api = RealDevice());

  void OnModify();
  PinLogic& Logic() { return logic_; }

 private:
  void TakeFields();
  void ShowFields();
  // The three PIN fields hold no more than the chosen PIN type's bytes.
  void LimitPinFields();
  void OnTypeChange();

  PinLogic logic_;
  QComboBox* type_;
  QLineEdit* path_;
  QLineEdit* oldPin_;
  QLineEdit* newPin_;
  QLineEdit* confirmation_;
  QLineEdit* retry_;
};

}  // namespace kv::tokenforge
