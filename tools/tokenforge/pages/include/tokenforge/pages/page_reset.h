// CPageReset: page 5 of the main window, which reads the inserted token's hardware and
// developer information and shows each value in a read-only field.
#pragma once

#include "tokenforge/pages/hardware_info_logic.h"
#include "tokenforge/pages/token_page.h"

namespace kv::tokenforge {

class CPageReset : public CTokenPage {
  Q_OBJECT

 public:
  explicit CPageReset(QWidget* parent, const DeviceApi& api = RealDevice());

  void OnGetInfo();

 private:
  void ShowFields();

  HardwareInfoLogic logic_;
  QLineEdit* serial_;
  QLineEdit* cosVersion_;
  QLineEdit* date_;
  QLineEdit* space_;
  QLineEdit* customer_;
  QLineEdit* atr_;
  QLineEdit* product_;
  QLineEdit* clock_;
};

}  // namespace kv::tokenforge
