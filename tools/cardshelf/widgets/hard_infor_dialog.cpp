// The hardware-information dialog: the image's debugging serial and customer numbers.
#include <QLineEdit>
#include <QPushButton>

#include "cardshelf/dialog_checks.h"
#include "dialog_layout.h"
#include "import_edit_dialogs.h"
#include "vfs/kv520_vfs.h"

namespace kv::cardshelf {

// The serial edit takes at most 16 characters and the customer edit at most 8. The OK button is
// the default, so Enter in either edit runs OnOK.
CHardInforDialog::CHardInforDialog(KV520::CKV520Vfs& vfs, QWidget* parent) : QDialog(parent), m_vfs(vfs) {
  DialogLayout layout(this, "修改虚拟卡的硬件信息", 220, 130);
  layout.Group("硬件信息", 7, 7, 206, 46);
  layout.Label("硬件序列号：", 16, 22, 52, 8);
  serialEdit = layout.Edit(70, 20, 134, 12, 16);
  layout.Label("客户号：", 16, 38, 52, 8);
  customerEdit = layout.Edit(70, 36, 60, 12, 8);
  layout.Group("说明", 7, 57, 206, 46);
  layout.Label("　　这里修改的硬件信息并不会在从虚拟卡复制到加密锁硬件的时候写入到硬件，这里的修改只是为了调试。", 16,
               70, 188, 28);
  okButton = layout.Button("确定", 106, 109, 50, 14);
  auto* cancel = layout.Button("取消", 163, 109, 50, 14);
  okButton->setDefault(true);

  // The edits start from the image's current 8-byte serial and customer number.
  std::array<uint8_t, 8> serial{};
  m_vfs.GetHardwareSerial(serial.data());
  serialEdit->setText(QString::fromStdString(FormatHardwareSerial(serial)));
  customerEdit->setText(QString::fromStdString(FormatCustomerNumber(m_vfs.GetCustomerNumber())));
  connect(okButton, &QPushButton::clicked, this, &CHardInforDialog::OnOK);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CHardInforDialog::OnOK() {
  // The current serial and customer number are handed to the parsers beside the edited text.
  // Whatever they return is written back to the image, so both values are set even when nothing
  // was edited.
  std::array<uint8_t, 8> serial{};
  m_vfs.GetHardwareSerial(serial.data());
  serial = ParseHardwareSerial(serialEdit->text().toStdString(), serial);
  m_vfs.SetHardwareSerial(serial.data());
  m_vfs.SetCustomerNumber(ParseCustomerNumber(customerEdit->text().toStdString(), m_vfs.GetCustomerNumber()));
  accept();
}

}  // namespace kv::cardshelf
