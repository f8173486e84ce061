// The initialisation page: its controls, its checks and the runs it starts.
#include "page_init.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "copy_vfs_dialog.h"
#include "tokenforge/batch_flags.h"
#include "tokenforge/messages.h"
#include "tokenforge_dlg.h"
#include "ui/dialog_button.h"
#include "ui/dialog_units.h"
#include "ui/file_filter.h"
#include "ui/pin_field.h"

namespace kv::tokenforge {
namespace {

// The seed is sent as its GBK bytes, at most 256 (InitOptionsRefusal): the field holds no
// more, a Chinese character taking two.
constexpr size_t kMaxSeedBytes = 256;

}  // namespace

CPageInit::CPageInit(QWidget* parent) : CTokenPage(parent) {
  const ui::DialogUnits& du = Units();
  // Text order and button-group ids follow kModeFormat, kModeMakeEmpty, kModeCopyImage. TakeFields
  // and ModeRadio depend on the radio index equalling the mode value.
  const char* modeTexts[3] = {"格式化加密锁（重建根目录）", "加密锁初始化为空锁", "使用虚拟文件系统复制加密锁"};
  auto* modes = new QButtonGroup(this);
  for (int i = 0; i < 3; ++i) {
    modeRadios_[i] = new QRadioButton(QString::fromUtf8(modeTexts[i]), this);
    du.Place(modeRadios_[i], 14, 12 + 16 * i, 200, 10);
    modes->addButton(modeRadios_[i], i);
  }
  // The format mode starts checked. That is why the path field and browse button are disabled
  // below, matching what OnModeChanged would set.
  modeRadios_[kModeFormat]->setChecked(true);
  connect(modes, &QButtonGroup::idClicked, this, &CPageInit::OnModeChanged);

  customerBox_ = new QCheckBox(QStringLiteral("烧制客户号, 请输入种子："), this);
  du.Place(customerBox_, 14, 66, 112, 10);
  customerBox_->setChecked(true);
  seedEdit_ = new QLineEdit(this);
  ui::LimitPinField(seedEdit_, kMaxSeedBytes);
  du.Place(seedEdit_, 128, 64, 176, 13);
  atrBox_ = new QCheckBox(QStringLiteral("修改ATR："), this);
  du.Place(atrBox_, 14, 84, 112, 10);
  atrBox_->setChecked(true);
  atrEdit_ = new QLineEdit(this);
  du.Place(atrEdit_, 128, 82, 176, 13);
  // clicked fires only on user action, so setChecked calls elsewhere do not re-run OnOptionBoxes.
  connect(customerBox_, &QCheckBox::clicked, this, &CPageInit::OnOptionBoxes);
  connect(atrBox_, &QCheckBox::clicked, this, &CPageInit::OnOptionBoxes);

  auto* pathLabel = new QLabel(QStringLiteral("输入虚拟文件系统文件(.kvfs) 的路径："), this);
  du.Place(pathLabel, 14, 106, 200, 8);
  pathEdit_ = new QLineEdit(this);
  du.Place(pathEdit_, 14, 118, 234, 13);
  browseButton_ = new ui::DialogButton(QStringLiteral("浏览"), this);
  du.Place(browseButton_, 254, 117, 50, 14);
  pathEdit_->setEnabled(false);
  browseButton_->setEnabled(false);
  connect(browseButton_, &QPushButton::clicked, this, &CPageInit::OnBrowse);

  batchBox_ = new QCheckBox(QStringLiteral("执行自动批量初始化，灯闪烁表示工作进行，灯熄灭后可以换锁。"), this);
  du.Place(batchBox_, 14, 146, 290, 10);

  startButton_ = new ui::DialogButton(QStringLiteral("初始化"), this);
  du.Place(startButton_, 254, 246, 50, 14);
  SetDefaultButton(startButton_);
  connect(startButton_, &QPushButton::clicked, this, &CPageInit::OnStart);
}

InitOptions CPageInit::TakeFields() const {
  InitOptions options;
  // The group makes the radios exclusive. If none were checked, the mode would stay at the
  // struct's kModeFormat default.
  for (int i = 0; i < 3; ++i) {
    if (modeRadios_[i]->isChecked()) options.mode = i;
  }
  options.customerFlag = customerBox_->isChecked() ? 1 : 0;
  options.customerSeed = seedEdit_->text();
  options.atrFlag = atrBox_->isChecked() ? 1 : 0;
  options.atr = atrEdit_->text();
  options.imagePath = pathEdit_->text();
  options.batch = batchBox_->isChecked() ? 1 : 0;
  return options;
}

void CPageInit::OnModeChanged() {
  const int mode = TakeFields().mode;
  // The empty-token mode disables both option boxes. Each edit is enabled only when its mode
  // allows options and its box is ticked: copy mode with ATR unticked enables the path but not the
  // ATR edit.
  const bool options = mode != kModeMakeEmpty;
  pathEdit_->setEnabled(mode == kModeCopyImage);
  browseButton_->setEnabled(mode == kModeCopyImage);
  customerBox_->setEnabled(options);
  atrBox_->setEnabled(options);
  seedEdit_->setEnabled(options && customerBox_->isChecked());
  atrEdit_->setEnabled(options && atrBox_->isChecked());
}

void CPageInit::OnOptionBoxes() {
  // The mode is not consulted because the boxes are disabled, and so unclickable, in empty-token
  // mode.
  seedEdit_->setEnabled(customerBox_->isChecked());
  atrEdit_->setEnabled(atrBox_->isChecked());
}

void CPageInit::OnBrowse() {
  QFileDialog dialog(this, QString(), QString(),
                     QString::fromStdString(kv::ui::QtFileFilter("KV520 Vfs files (*.kvfs)|*.kvfs|All Files (*.*)|*.*||")));
  dialog.setFileMode(QFileDialog::ExistingFile);
  // Cancelling or selecting nothing leaves the current path untouched.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  pathEdit_->setText(dialog.selectedFiles().front());
}

void CPageInit::OnStart() {
  InitOptions options = TakeFields();
  // Before any device call, also before a batch starts.
  if (const std::optional<QString> refusal = InitOptionsRefusal(options)) {
    ShowTokenforgeMessage(this, *refusal);
    return;
  }
  // In batch mode the dialog receives every option, the mode included, and is parented to the main
  // window. theBatchMode stays set exactly while it runs so the workers use the batch PIN prompt,
  // and it is cleared afterwards.
  if (options.batch != 0) {
    CCopyVfsDialog dialog(options, CTokenforgeDlg::Find());
    theBatchMode = true;
    dialog.exec();
    theBatchMode = false;
    return;
  }
  switch (options.mode) {
    case kModeFormat:
      RunFormat(options);
      break;
    case kModeMakeEmpty:
      RunMakeEmpty(options);
      break;
    default:
      // Only a single copy run checks for an empty image path here.
      if (options.imagePath.isEmpty()) {
        ShowTokenforgeMessage(this, QStringLiteral("请输入虚拟文件系统文件路径！"));
        return;
      }
      RunCopyImage(options);
      break;
  }
}

void CPageInit::ReportResult(const CCopyVfsDialog& run, int result) {
  // A nonzero result is handed to FailureText together with the operation's name to form the
  // message.
  ShowTokenforgeMessage(this, result == 0 ? QStringLiteral("初始化完毕！")
                                          : run.FailureText(QStringLiteral("初始化KV520"), result));
}

// Format and empty run without a window: the dialog only carries the options.
void CPageInit::RunWorker(const InitOptions& options, int mode, int (*worker)(CCopyVfsDialog&)) {
  // The copy drops the image path and batch flag and forces the mode, so the dialog carries only
  // what format and empty use. The worker is then called directly, and its result is reported.
  InitOptions run = options;
  run.imagePath.clear();
  run.batch = 0;
  run.mode = mode;
  CCopyVfsDialog dialog(run, this);
  const int result = worker(dialog);
  ReportResult(dialog, result);
}

void CPageInit::RunFormat(const InitOptions& options) { RunWorker(options, kModeFormat, FormatToken); }

void CPageInit::RunMakeEmpty(const InitOptions& options) { RunWorker(options, kModeMakeEmpty, MakeEmptyToken); }

// Unlike RunWorker, this shows the dialog and does not read its return value, so no result message
// follows from this page.
void CPageInit::RunCopyImage(const InitOptions& options) {
  InitOptions run = options;
  run.batch = 0;
  run.mode = kModeCopyImage;
  CCopyVfsDialog dialog(run, this);
  dialog.exec();
}

}  // namespace kv::tokenforge
