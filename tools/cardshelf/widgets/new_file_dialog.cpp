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

// Builds the destination group of a file dialog from dialog-unit row `top` downward; `noteHeight`
// sizes the note label and its frame and pushes the button row down. For example, top 7 and
// noteHeight 18 give a note frame at row 81 that is 26 high, and buttons at 7 + 79 + 18 + 11 =
// 115.
FileDestinationControls AddFileDestination(DialogLayout& layout, int top, const char* note, int noteHeight) {
  FileDestinationControls c{};
  c.idEdit = layout.Edit(60, top + 15, 60, 12, 4);
  c.sizeEdit = layout.Edit(60, top + 33, 60, 12);
  const int buttons = top + 79 + noteHeight + 11;
  c.okButton = layout.Button("创建(&C)", 112, buttons, 50, 14);
  c.cancelButton = layout.Button("取消(&X)", 169, buttons, 50, 14);
  layout.Group("", 7, top + 74, 212, noteHeight + 8);
  layout.Label("文件 ID", 16, top + 17, 40, 8);
  layout.Label("文件大小", 16, top + 35, 40, 8);
  layout.Label("文件类型", 16, top + 53, 40, 8);
  layout.Group(" 目的文件(虚拟文件系统) ", 7, top, 212, 72);
  layout.Label(note, 14, top + 80, 198, noteHeight);
  c.typeList = layout.DropList(60, top + 51, 100, 13);
  // The list's indices follow the order of kFileTypeItems, and GetFileType turns a stored index
  // back into a type through FileTypeOfIndex.
  for (const char* item : kFileTypeItems) c.typeList->addItem(QString::fromUtf8(item));
  c.typeList->setCurrentIndex(0);
  c.okButton->setDefault(true);
  c.idEdit->setText(QStringLiteral("0001"));
  AttachHexFilter(c.idEdit);
  return c;
}

// The size field starts from m_size's initial value and the ID field starts from "0001". The note
// text tells the user the ID range and what a zero size means.
CNewFileDialog::CNewFileDialog(UserPort& port, QWidget* parent) : QDialog(parent), m_port(port) {
  DialogLayout layout(this, "创建文件", 226, 132);
  const FileDestinationControls c = AddFileDestination(
      layout, 7, "文件ID为16进制数，范围为1-FFFF。文件大小表示创建卡内文件的大小，为0表示使用磁盘文件的大小。", 18);
  idEdit = c.idEdit;
  sizeEdit = c.sizeEdit;
  okButton = c.okButton;
  typeList = c.typeList;
  auto* cancel = c.cancelButton;
  sizeEdit->setText(QString::number(m_size));
  connect(okButton, &QPushButton::clicked, this, &CNewFileDialog::OnOK);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// m_typeIndex changes only when OK is accepted, so before that this returns the type of its
// initial value.
uint32_t CNewFileDialog::GetFileType() const { return FileTypeOfIndex(m_typeIndex); }

void CNewFileDialog::OnOK() {
  // With no image open, a header size of 0 goes into the check.
  const uint32_t header = theVfs != nullptr ? theVfs->GetFileHeaderSize() : 0;
  const DialogCheck check =
      CheckNewFile(idEdit->text().toStdString(), sizeEdit->text().toStdString(), m_freeBytes, header);
  // A rejected entry keeps the dialog open: the message is shown and, if the check offers one, a
  // corrected size replaces the typed one.
  if (!check.accepted) {
    m_port.Tell(check.message);
    if (check.correctedSize) sizeEdit->setText(QString::number(*check.correctedSize));
    return;
  }
  // Results are stored only here, so a cancelled dialog leaves the earlier values in place.
  m_fileId = check.id;
  m_size = check.size;
  m_typeIndex = typeList->currentIndex();
  accept();
}

}  // namespace kv::cardshelf
