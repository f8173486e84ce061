// The edit dialog: a file's bytes in the hex editor, replaced from or written to a disk file.
#include <QFile>
#include <QPushButton>

#include "cardshelf/texts.h"
#include "cardshelf/user_port.h"
#include "dialog_layout.h"
#include "import_edit_dialogs.h"
#include "cardshelf/list_commands.h"
#include "ui/hex_edit.h"

namespace kv::cardshelf {

// Controls are made in template order (OK, Cancel, editor, Export, Import), which is also their
// tab order. The buffer always holds kBufferSize zero bytes, and m_length starts at 64, so until
// SetFileData runs the editor shows 64 zero bytes.
CEditFileDialog::CEditFileDialog(UserPort& port, QWidget* parent)
    : QDialog(parent), m_port(port), m_buffer(kBufferSize, 0) {
  DialogLayout layout(this, "编辑文件", 340, 210);
  okButton = layout.Button("确定", 226, 189, 50, 14);
  auto* cancel = layout.Button("取消", 283, 189, 50, 14);
  editor = new kv::ui::CHexEdit(kv::ui::HexEditBuild::Cardshelf, this);
  layout.Units().Place(editor, 7, 7, 326, 176);
  exportButton = layout.Button("导出", 7, 189, 50, 14);
  importButton = layout.Button("导入", 64, 189, 50, 14);
  editor->SetData(m_buffer.data(), static_cast<int>(m_length));
  editor->SetOptions(true, true, true, false);
  connect(okButton, &QPushButton::clicked, this, &CEditFileDialog::OnOK);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(importButton, &QPushButton::clicked, this, &CEditFileDialog::OnImport);
  connect(exportButton, &QPushButton::clicked, this, &CEditFileDialog::OnExport);
}

// The length is clamped to the buffer: a 2,000,000-byte file keeps its first 1,048,576 bytes, and
// the rest is dropped. Buffer bytes past the new length keep whatever they held before.
void CEditFileDialog::SetFileData(const uint8_t* bytes, uint32_t length, uint8_t type) {
  m_type = type;
  m_length = std::min(length, kBufferSize);
  std::copy(bytes, bytes + m_length, m_buffer.begin());
  editor->SetData(m_buffer.data(), static_cast<int>(m_length));
}

// The editor's changes reach m_buffer only through OnOK or OnExport. After Cancel, this returns
// the bytes that SetFileData gave.
std::vector<uint8_t> CEditFileDialog::GetFileData() const {
  return {m_buffer.begin(), m_buffer.begin() + m_length};
}

void CEditFileDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  editor->setFocus();
}

void CEditFileDialog::OnOK() {
  // The editor's bytes are pulled back into the buffer before accepting. This is what makes edits
  // visible to GetFileData.
  editor->GetData(m_buffer.data(), static_cast<int>(m_length));
  accept();
}

// At most m_length bytes are read, and the length never changes. With m_length 100 and a 40-byte
// disk file, bytes 0 to 39 are replaced and 40 to 99 keep their earlier values. A disk file longer
// than m_length is cut at m_length. A cancelled chooser does nothing.
void CEditFileDialog::OnImport() {
  const std::optional<std::string> path = m_port.ChooseOpenPath(text::kDiskFilter);
  if (!path) return;
  QFile file(QString::fromStdString(*path));
  if (!file.open(QIODevice::ReadOnly)) {
    m_port.Tell(FormatText(text::kCannotOpenFile, {*path}));
    return;
  }
  const QByteArray bytes = file.read(m_length);
  std::copy(bytes.begin(), bytes.end(), m_buffer.begin());
  editor->SetData(m_buffer.data(), static_cast<int>(m_length));
}

void CEditFileDialog::OnExport() {
  const std::optional<std::string> path = m_port.ChooseSavePath(text::kDiskFilter, {}, {});
  if (!path) return;
  // The editor's current bytes are pulled into the buffer first, so unsaved edits are exported
  // too. m_type goes to WriteExportedFile.
  editor->GetData(m_buffer.data(), static_cast<int>(m_length));
  if (!WriteExportedFile(*path, m_type, {m_buffer.begin(), m_buffer.begin() + m_length}))
    m_port.Tell(FormatText(text::kCannotOpenFile, {*path}));
}

}  // namespace kv::cardshelf
