// The file download page's window.
#include "tokenforge/pages/page_down_file.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "tokenforge/dev_pin_prompt.h"
#include "tokenforge/pages/field_check.h"
#include "ui/file_filter.h"

namespace kv::tokenforge {

// Builds the download page's controls and runs a download when its button is clicked. OnDownload
// copies the controls into fields_ through TakeFields, which stops at a size beyond 65535. It then
// runs a DownFileLogic whose progress callback redraws the bar, and puts fields_ back into the
// controls only on success, when the logic has reset them. OnBrowse fills the PC path and the
// proposed size. The developer-PIN prompt calls PromptDevPin with this page.
CPageDownFile::CPageDownFile(QWidget* parent, const DeviceApi& api)
    : CTokenPage(parent), api_(api), prompt_([this](KVContext* context) { return PromptDevPin(context, this); }) {
  setObjectName("CPageDownFile");
  AddGroup("说明", 7, 4, 304, 48);
  AddLabel("由于KV520不提供列目录的功能（出于安全考虑），因此您必须手动输入一个路径；如果指定的文件大小比文件长度大，"
           "则写入的文件会在尾部填0，如果指定的长度比文件长度小，则只导入文件中指定长度的数据。",
           15, 16, 288, 32);

  AddLabel("选择一个PC文件：", 7, 60, 150, 8);
  pcPath_ = AddEdit(7, 71, 246, 14, "edit1019");
  QPushButton* browse = AddButton("浏览", 261, 71, 50, 14, "button1016");

  AddLabel("下载文件在卡片上的路径：", 7, 93, 150, 8);
  tokenPath_ = AddEdit(7, 104, 146, 14, "edit1020");
  AddLabel("文件名称：", 161, 93, 70, 8);
  id_ = AddEdit(161, 104, 70, 14, "edit1021");
  // Four characters, the same as FilterIdEditor keeps of an ID.
  id_->setMaxLength(4);
  AddLabel("文件大小：", 239, 93, 72, 8);
  size_ = AddEdit(239, 104, 72, 14, "edit1022");

  AddLabel("选择一个文件类型：", 7, 126, 150, 8);
  type_ = AddDropList(7, 137, 146, 14, "combo1015");
  for (const DownFileType& type : kDownFileTypes) type_->addItem(QString::fromUtf8(type.text));
  overwrite_ = AddCheckBox("同名时覆盖原文件", 161, 139, 150, 10, "check1010");

  QLabel* warning =
      AddLabel("警告：请勿将文本文档、word文档等非可执行类型文件以可执行文件类型下载到KV520中，以防止在运行此文件时产生异常。",
               7, 160, 304, 18);
  warning->setObjectName("warning");

  AddGroup("进度", 7, 184, 304, 34);
  progress_ = new QProgressBar(this);
  progress_->setObjectName("progress1029");
  progress_->setTextVisible(false);
  Units().Place(progress_, 15, 197, 288, 12);
  // The range set here lasts until the first progress callback gives its own range.
  progress_->setRange(0, 100);
  progress_->setValue(0);

  QPushButton* download = AddButton("下载", 261, 229, 50, 16, "button1");
  SetDefaultButton(download);

  connect(download, &QPushButton::clicked, this, &CPageDownFile::OnDownload);
  connect(browse, &QPushButton::clicked, this, &CPageDownFile::OnBrowse);
  // textEdited fires only for the user's typing, not for setText, so ShowFields fills these edits
  // without running the filter; a path also keeps backslashes.
  connect(tokenPath_, &QLineEdit::textEdited, this, [this] { FilterIdEditor(tokenPath_, true); });
  connect(id_, &QLineEdit::textEdited, this, [this] { FilterIdEditor(id_, false); });
  // Shows the initial fields: path "\\", ID "0001", size 0 and the first type.
  ShowFields();
}

bool CPageDownFile::TakeFields() {
  fields_.pcPath = pcPath_->text().toStdString();
  fields_.tokenPath = tokenPath_->text().toStdString();
  fields_.idText = id_->text().toStdString();
  fields_.typeIndex = type_->currentIndex();
  fields_.overwrite = overwrite_->isChecked();
  uint32_t size = 0;
  // The other fields are already taken when the size is refused; "70000" is above 65535, so the
  // range message shows and the text is selected for retyping.
  if (!ParseDecimalField(size_->text().toStdString(), kMaxDownloadSize, &size)) {
    ShowMessage(RangeMessage(kMaxDownloadSize));
    size_->selectAll();
    size_->setFocus();
    return false;
  }
  fields_.size = size;
  return true;
}

void CPageDownFile::ShowFields() {
  pcPath_->setText(QString::fromStdString(fields_.pcPath));
  tokenPath_->setText(QString::fromStdString(fields_.tokenPath));
  id_->setText(QString::fromStdString(fields_.idText));
  size_->setText(QString::number(fields_.size));
  type_->setCurrentIndex(fields_.typeIndex);
  overwrite_->setChecked(fields_.overwrite);
}

void CPageDownFile::OnDownload() {
  if (!TakeFields()) return;
  DownFileLogic logic(api_, prompt_);
  const ActionResult result = logic.Download(fields_, [this](int position, int range) {
    // The range is kept at least 1, because a 0..0 range would turn the bar into a busy indicator
    // for a zero-byte download.
    if (range >= 0) progress_->setRange(0, std::max(range, 1));
    progress_->setValue(position);
    progress_->repaint();  // the download runs on this thread: show each step as it happens
  });
  // After a failure the controls keep what the user typed.
  if (result.succeeded) ShowFields();
  ShowResult(result);
}

void CPageDownFile::OnBrowse() {
  const QString path =
      chooser_ ? chooser_()
               : QFileDialog::getOpenFileName(this, QString(), QString(),
                                              QString::fromStdString(kv::ui::QtFileFilter("All Files (*.*)|*.*||")));
  // An empty path means the dialog was cancelled, and both edits stay as they were.
  if (path.isEmpty()) return;
  pcPath_->setText(path);
  // The proposed size is the file's length capped at 65535, or 0 when the file cannot be read.
  size_->setText(QString::number(ProposedSize(path.toStdString())));
}


}  // namespace kv::tokenforge
