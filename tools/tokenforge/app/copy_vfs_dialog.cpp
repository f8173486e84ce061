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
constexpr int kLastFailureHeight = 36;  // dialog units: four lines
const QString kCopyingText = QStringLiteral("正在使用复制文件系统到KV520中...");

// The operation a run's failure names: a copy, or the format and the empty token.
QString RunOperation(int mode) {
  return mode == kModeCopyImage ? QStringLiteral("从虚拟文件系统复制KV520") : QStringLiteral("初始化KV520");
}

}  // namespace

CCopyVfsDialog::CCopyVfsDialog(const InitOptions& options, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), options_(options) {
  const bool batch = options_.batch != 0;
  // A batch has room below its progress for the last failure's text: a failing token
  // only counts, so nothing else would tell the operator why.
  const int failureRoom = batch ? kLastFailureHeight + 4 : 0;
  const ui::DialogUnits du(ui::DialogFont());
  setFont(ui::DialogFont());
  du.SizeDialog(this, 260, 79 + failureRoom);
  status_ = new QLabel(kCopyingText, this);
  du.Place(status_, 7, 7, 246, 20);
  status_->setWordWrap(true);
  progress_ = new QProgressBar(this);
  progress_->setTextVisible(false);
  du.Place(progress_, 7, 30, 246, 10);
  lastFailure_ = new QLabel(this);
  du.Place(lastFailure_, 7, 44, 246, kLastFailureHeight);
  lastFailure_->setWordWrap(true);
  lastFailure_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lastFailure_->setTextInteractionFlags(Qt::TextSelectableByMouse);  // a path to copy
  successLabel_ = new QLabel(QStringLiteral("成功:"), this);
  du.Place(successLabel_, 7, 49 + failureRoom, 22, 8);
  successEdit_ = new QLineEdit(this);
  successEdit_->setReadOnly(true);
  du.Place(successEdit_, 30, 47 + failureRoom, 40, 12);
  failureLabel_ = new QLabel(QStringLiteral("失败:"), this);
  du.Place(failureLabel_, 80, 49 + failureRoom, 22, 8);
  failureEdit_ = new QLineEdit(this);
  failureEdit_->setReadOnly(true);
  du.Place(failureEdit_, 103, 47 + failureRoom, 40, 12);
  closeButton_ = new ui::DialogButton(QStringLiteral("关闭"), this);
  du.Place(closeButton_, 203, 60 + failureRoom, 50, 14);
  connect(closeButton_, &QPushButton::clicked, this, &CCopyVfsDialog::OnClose);
  setStyleSheet(QStringLiteral("kv--tokenforge--CCopyVfsDialog { border: 1px solid palette(shadow); }"));
  ShowCounts();

  for (QWidget* w : {static_cast<QWidget*>(lastFailure_), static_cast<QWidget*>(successLabel_),
                     static_cast<QWidget*>(successEdit_), static_cast<QWidget*>(failureLabel_),
                     static_cast<QWidget*>(failureEdit_), static_cast<QWidget*>(closeButton_)})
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
  if (result == kNoToken) return kNoTokenText;
  if (result == kImageNotLoaded) return QStringLiteral("无法打开文件 %1").arg(options_.imagePath);
  if (result == kWriterNotStarted)
    return QStringLiteral("%1操作失败, 错误信息：%2!").arg(operation, QStringLiteral("无法启动复制线程"));
  const QString text = OperationFailedText(operation, static_cast<uint32_t>(result));
  return refusal_.isEmpty() ? text : text + QLatin1Char('\n') + refusal_;
}

QString CCopyVfsDialog::StatusText() const { return status_->text(); }

QString CCopyVfsDialog::LastFailureText() const { return lastFailure_->text(); }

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
  FinishWith(result == 0 ? QStringLiteral("成功完成复制") : FailureText(RunOperation(kModeCopyImage), result));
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
  // A failing token is only counted and the run waits for the next one; why it failed (a
  // setting it cannot use, naming the file and key, say) is shown in the dialog, where it
  // holds nothing up: a message box would, and a token plugged in meanwhile would wait.
  if (result != 0) {
    lastFailure_->setText(QStringLiteral("最近一次失败：") + FailureText(RunOperation(options_.mode), result));
    lastFailure_->repaint();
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
