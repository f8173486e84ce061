// Single image copy and batch runs of the initialisation page.
#include "copy_vfs_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

#include "hid_notification.h"
#include "kv520_32.h"
#include "tokenforge/batch_flags.h"
#include "tokenforge/dev_pin_prompt.h"
#include "tokenforge/messages.h"
#include "tokenforge_dlg.h"
#include "ui/dialog_button.h"
#include "ui/dialog_units.h"

namespace kv::tokenforge {
namespace {

constexpr int kFirstStepMs = 200;
constexpr int kArrivalStepMs = 300;
constexpr int kPresenceAfterBatchMs = 2000;
const QString kCopyingText = QStringLiteral("正在使用复制文件系统到KV520中...");

// The operation a batch step's failure names, as a single run of the same mode does.
QString BatchOperation(int mode) {
  return mode == kModeCopyImage ? QStringLiteral("从虚拟文件系统复制KV520") : QStringLiteral("初始化KV520");
}

}  // namespace

CCopyVfsDialog::CCopyVfsDialog(const InitOptions& options, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), options_(options) {
  const ui::DialogUnits du(ui::DialogFont());
  setFont(ui::DialogFont());
  du.SizeDialog(this, 260, 79);
  status_ = new QLabel(kCopyingText, this);
  du.Place(status_, 7, 7, 246, 20);
  status_->setWordWrap(true);
  progress_ = new QProgressBar(this);
  progress_->setTextVisible(false);
  du.Place(progress_, 7, 30, 246, 10);
  successLabel_ = new QLabel(QStringLiteral("成功:"), this);
  du.Place(successLabel_, 7, 49, 22, 8);
  successEdit_ = new QLineEdit(this);
  successEdit_->setReadOnly(true);
  du.Place(successEdit_, 30, 47, 40, 12);
  failureLabel_ = new QLabel(QStringLiteral("失败:"), this);
  du.Place(failureLabel_, 80, 49, 22, 8);
  failureEdit_ = new QLineEdit(this);
  failureEdit_->setReadOnly(true);
  du.Place(failureEdit_, 103, 47, 40, 12);
  closeButton_ = new ui::DialogButton(QStringLiteral("关闭"), this);
  du.Place(closeButton_, 203, 60, 50, 14);
  connect(closeButton_, &QPushButton::clicked, this, &CCopyVfsDialog::OnClose);
  setStyleSheet(QStringLiteral("kv--tokenforge--CCopyVfsDialog { border: 1px solid palette(shadow); }"));
  ShowCounts();

  const bool batch = options_.batch != 0;
  for (QWidget* w : {static_cast<QWidget*>(successLabel_), static_cast<QWidget*>(successEdit_),
                     static_cast<QWidget*>(failureLabel_), static_cast<QWidget*>(failureEdit_),
                     static_cast<QWidget*>(closeButton_)})
    w->setVisible(batch);
  singleTimer_.setSingleShot(true);
  batchTimer_.setSingleShot(true);  // every timer message first kills its timer
  connect(&singleTimer_, &QTimer::timeout, this, &CCopyVfsDialog::OnSingleCopyTimer);
  connect(&batchTimer_, &QTimer::timeout, this, &CCopyVfsDialog::OnBatchStepTimer);
}

int CCopyVfsDialog::exec() {
  (options_.batch != 0 ? batchTimer_ : singleTimer_).start(kFirstStepMs);
  RegisterHidNotification(this, [this](DeviceEvent event) { OnDeviceChange(event); });
  return QDialog::exec();
}

QString CCopyVfsDialog::FailureText(const QString& operation, int result) const {
  const QString text = OperationFailedText(operation, static_cast<uint32_t>(result));
  return refusal_.isEmpty() ? text : text + QLatin1Char('\n') + refusal_;
}

QString CCopyVfsDialog::StatusText() const { return status_->text(); }

void CCopyVfsDialog::SetStatus(const QString& text) {
  status_->setText(text);
  status_->repaint();
}

void CCopyVfsDialog::ShowCounts() {
  successEdit_->setText(QString::number(successes_));
  failureEdit_->setText(QString::number(failures_));
}

void CCopyVfsDialog::FinishWith(const QString& message) {
  ShowTokenforgeMessage(PromptOwner(), message);
  QDialog::reject();
}

void CCopyVfsDialog::OnSingleCopyTimer() {
  SetStatus(kCopyingText);
  const int result = CopyImageToToken(*this);
  if (result == kNoToken) {
    FinishWith(kNoTokenText);
  } else if (result == kImageNotLoaded) {
    FinishWith(QStringLiteral("无法打开文件 %1").arg(options_.imagePath));
  } else if (result == kWriterNotStarted) {
    FinishWith(QStringLiteral("%1操作失败, 错误信息：%2!")
                   .arg(QStringLiteral("从虚拟文件系统复制KV520"), QStringLiteral("无法启动复制线程")));
  } else if (result != 0) {
    FinishWith(FailureText(QStringLiteral("从虚拟文件系统复制KV520"), result));
  } else {
    FinishWith(QStringLiteral("成功完成复制"));
  }
}

void CCopyVfsDialog::OnBatchStepTimer() {
  if (!theBatchStepIdle) return;
  theBatchStepIdle = false;
  if (CTokenforgeDlg* main = CTokenforgeDlg::Find()) main->KillPresenceTimer();
  SetStatus(QStringLiteral("正在执行批量初始化，每初始化一个KV520，请插入一个新的KV520，初始化将自动执行..."));
  progress_->setRange(0, 10);

  uint32_t count = 0;
  KVEnum(nullptr, &count);
  if (count == 0) {
    theBatchStepIdle = true;  // waits for the next arrival
    return;
  }
  if (count > 1) {
    ShowTokenforgeMessage(PromptOwner(), QStringLiteral("找到不止一个加密锁，请移出多余的锁"));
    theBatchStepIdle = true;
    return;
  }
  int result = 0;
  // Formatting and emptying show ten quick progress steps after the work.
  const auto steps = [this](int pauseMs) {
    for (int i = 1; i <= 10; ++i) {
      progress_->setValue(i);
      progress_->repaint();
      QThread::msleep(static_cast<unsigned long>(pauseMs));
    }
  };
  switch (options_.mode) {
    case kModeFormat:
      result = FormatToken(*this);
      steps(10);
      break;
    case kModeMakeEmpty:
      result = MakeEmptyToken(*this);
      steps(100);
      break;
    default:
      result = CopyImageToToken(*this);
      break;
  }
  (result == 0 ? successes_ : failures_) += 1;
  progress_->setValue(0);
  // A token refused for an option or a setting got nothing, and every token after it would
  // fail alike: the operator is told why, once for each reason, the failures it causes
  // being counted as any other.
  if (!refusal_.isEmpty() && refusal_ != refusalShown_) {
    refusalShown_ = refusal_;
    ShowCounts();
    ShowTokenforgeMessage(PromptOwner(), FailureText(BatchOperation(options_.mode), result));
  }
  theBatchStepIdle = true;
  ShowCounts();
}

void CCopyVfsDialog::OnDeviceChange(uint32_t event) {
  if (options_.batch == 0) return;
  if (event == DBT_DEVNODES_CHANGED || event == DBT_DEVICEARRIVAL) batchTimer_.start(kArrivalStepMs);
}

void CCopyVfsDialog::OnClose() {
  if (CTokenforgeDlg* main = CTokenforgeDlg::Find()) main->StartPresenceTimer(kPresenceAfterBatchMs);
  theBatchStepIdle = true;
  ResetRememberedDevPin();
  QDialog::reject();
}

}  // namespace kv::tokenforge
