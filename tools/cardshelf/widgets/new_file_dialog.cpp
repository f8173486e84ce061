// The new-file dialog: ID, size and type of a file to be made.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "cardshelf/dialog_checks.h"
#include "cardshelf/document.h"
#include "cardshelf/user_port.h"
#include "dialog_layout.h"
#include "folder_file_dialogs.h"

namespace kv::cardshelf {

void FillFileTypeList(QComboBox* list) {
  for (const char* item : kFileTypeItems) list->addItem(QString::fromUtf8(item));
  list->setCurrentIndex(0);
}

CNewFileDialog::CNewFileDialog(UserPort& port, QWidget* parent) : QDialog(parent), m_port(port) {
  DialogLayout layout(this, "创建文件", 226, 133);
  idEdit = layout.Edit(60, 22, 60, 12, 4);
  sizeEdit = layout.Edit(60, 40, 60, 12);
  okButton = layout.Button("创建(&C)", 112, 112, 50, 14);
  auto* cancel = layout.Button("取消(&X)", 169, 112, 50, 14);
  layout.Group("", 7, 81, 212, 26);
  layout.Label("文件 ID", 16, 24, 40, 8);
  layout.Label("文件大小", 16, 42, 40, 8);
  layout.Label("文件类型", 16, 60, 40, 8);
  layout.Group(" 目的文件(虚拟文件系统) ", 7, 7, 212, 72);
  layout.Label("文件ID为16进制数，范围为1-FFFF。文件大小表示创建卡内文件的大小，为0表示使用磁盘文件的大小。", 14, 87,
               198, 18);
  typeList = layout.DropList(60, 58, 100, 13);
  FillFileTypeList(typeList);
  okButton->setDefault(true);

  idEdit->setText(QStringLiteral("0001"));
  sizeEdit->setText(QString::number(m_size));
  AttachHexFilter(idEdit);
  connect(okButton, &QPushButton::clicked, this, &CNewFileDialog::OnOK);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

uint32_t CNewFileDialog::GetFileType() const { return FileTypeOfIndex(m_typeIndex); }

void CNewFileDialog::OnOK() {
  const uint32_t header = theVfs != nullptr ? theVfs->GetFileHeaderSize() : 0;
  const DialogCheck check =
      CheckNewFile(idEdit->text().toStdString(), sizeEdit->text().toStdString(), m_freeBytes, header);
  if (!check.accepted) {
    m_port.Tell(check.message);
    if (check.correctedSize) sizeEdit->setText(QString::number(*check.correctedSize));
    return;
  }
  m_fileId = check.id;
  m_size = check.size;
  m_typeIndex = typeList->currentIndex();
  accept();
}

}  // namespace kv::cardshelf
