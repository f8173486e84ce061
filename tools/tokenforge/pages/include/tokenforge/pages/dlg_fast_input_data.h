// CDlgFastInputData: the quick-edit dialog of the run page ("快捷数据窗口"), which turns a
// typed number into little-endian bytes.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <string>

#include "tokenforge/pages/fast_input_data.h"
#include "ui/dialog_units.h"

class QButtonGroup;
class QLineEdit;

namespace kv::tokenforge {

class CDlgFastInputData : public QDialog {
  Q_OBJECT

 public:
  // Takes min(count, 8) bytes as the value.
  CDlgFastInputData(int count, const uint8_t* bytes, QWidget* parent);

  const FastInputData& Data() const { return data_; }
  QLineEdit* ValueEdit() const { return value_; }
  QButtonGroup* TypeRadios() const { return types_; }

  void accept() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnTypeClicked(int type);

  FastInputData data_;
  QLineEdit* value_;
  QButtonGroup* types_;
};

}  // namespace kv::tokenforge
