// CPageRun: page 2 of the main window, which runs an executable file of the inserted token
// with up to 256 input bytes and shows the bytes it returns.
#pragma once

#include <functional>

#include "tokenforge/pages/run_logic.h"
#include "tokenforge/pages/token_page.h"
#include "ui/hex_edit.h"

namespace kv::tokenforge {

class CDlgFastInputData;

class CPageRun : public CTokenPage {
  Q_OBJECT

 public:
  explicit CPageRun(QWidget* parent, const DeviceApi& api = RealDevice());

  // How the quick-edit dialog runs (modally by default); tests drive it here.
  void SetQuickEditRunner(std::function<void(CDlgFastInputData&)> runner) { quickEditRunner_ = std::move(runner); }

  void OnRun();
  void OnQuickEdit();

  ui::CHexEdit* InputEditor() const { return input_; }
  ui::CHexEdit* OutputEditor() const { return output_; }
  RunLogic& Logic() { return logic_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool TakeFields();
  void ShowFields();
  void OnLengthKillFocus();

  RunLogic logic_;
  std::function<void(CDlgFastInputData&)> quickEditRunner_;
  ui::CHexEdit* input_;
  ui::CHexEdit* output_;
  QLineEdit* length_;
  QLineEdit* pin_;
  QLineEdit* path_;
  QLineEdit* status_;
};

}  // namespace kv::tokenforge
