// The import dialog: a disk file and the ID, size and type of the image file made from it.
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

#include "cardshelf/dialog_checks.h"
#include "cardshelf/document.h"
#include "cardshelf/texts.h"
#include "cardshelf/user_port.h"
#include "dialog_layout.h"
#include "folder_file_dialogs.h"
#include "import_edit_dialogs.h"

namespace kv::cardshelf {

// The name edit and browse button come before the source group and its label, in template order.
// The shared destination part starts at a top of 45 dialog units. The size edit starts at 0.
// SetFreeBytes must be called before Browse or OK, or the free space counts as 0.
CImportFileDialog::CImportFileDialog(UserPort& port, QWidget* parent) : QDialog(parent), m_port(port) {
  DialogLayout layout(this, "导入", 226, 172);
  nameEdit = layout.Edit(60, 20, 130, 12);
  browseButton = layout.Button("...", 194, 20, 18, 12);
  layout.Group(" 源文件(磁盘) ", 7, 7, 212, 34);
  layout.Label("文件名称", 16, 22, 40, 8);
  const FileDestinationControls c = AddFileDestination(
      layout, 45,
      "文件ID为16进制数，范围为1-FFFF。文件大小表示创建卡内文件的大小，为0表示使用磁盘文件的大小。文件名不能为空。", 20);
  idEdit = c.idEdit;
  sizeEdit = c.sizeEdit;
  okButton = c.okButton;
  typeList = c.typeList;
  auto* cancel = c.cancelButton;
  sizeEdit->setText(QStringLiteral("0"));
  connect(browseButton, &QPushButton::clicked, this, &CImportFileDialog::OnBrowse);
  connect(okButton, &QPushButton::clicked, this, &CImportFileDialog::OnOK);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Maps the drop-down index recorded at OK. Before an accepted OK this is index 0.
uint32_t CImportFileDialog::GetFileType() const { return FileTypeOfIndex(m_typeIndex); }

// A path that is not a readable regular file is reported and ignored.
void CImportFileDialog::OnBrowse() {
  const std::optional<std::string> path = m_port.ChooseOpenPath(text::kDiskFilter);
  if (!path) return;
  const QFileInfo info(QString::fromStdString(*path));
  if (!info.isFile() || !info.isReadable()) {
    m_port.Tell(FormatText(text::kCannotOpenFile, {*path}));
    return;
  }
  // With no image open, the file header counts as 0 bytes. BrowseImportFile either returns a size
  // or a message; with a message, both edits stay as they were.
  const uint32_t header = theVfs != nullptr ? theVfs->GetFileHeaderSize() : 0;
  const BrowseResult result = BrowseImportFile(static_cast<uint64_t>(info.size()), m_freeBytes, header);
  if (!result.size) {
    m_port.Tell(result.message);
    return;
  }
  nameEdit->setText(QString::fromStdString(*path));
  sizeEdit->setText(QString::number(*result.size));
  nameEdit->setFocus();
  nameEdit->selectAll();
}

void CImportFileDialog::OnOK() {
  // On rejection the dialog stays open, and the check may put a corrected size into the size edit.
  // Results are stored only on acceptance, so after Cancel the getters still return an empty name
  // and zeros.
  const uint32_t header = theVfs != nullptr ? theVfs->GetFileHeaderSize() : 0;
  const DialogCheck check =
      CheckImport(idEdit->text().toStdString(), sizeEdit->text().toStdString(), m_freeBytes, header);
  if (!check.accepted) {
    m_port.Tell(check.message);
    if (check.correctedSize) sizeEdit->setText(QString::number(*check.correctedSize));
    return;
  }
  m_fileName = nameEdit->text().toStdString();
  m_fileId = check.id;
  m_size = check.size;
  m_typeIndex = typeList->currentIndex();
  accept();
}

}  // namespace kv::cardshelf
