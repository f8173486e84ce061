// The initialisation run dialog (dialog 111): a single image copy with its progress, or a
// batch that initialises every token plugged in one after another, counts successes and
// failures and shows why the last failure failed, until the user closes it. It also
// carries the options the workers read.
#pragma once

#include <QDialog>
#include <QTimer>

#include "init_workers.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace kv::tokenforge {

class CCopyVfsDialog : public QDialog {
  Q_OBJECT
 public:
  CCopyVfsDialog(const InitOptions& options, QWidget* parent = nullptr);

  const InitOptions& Options() const { return options_; }
  // Why the last worker run on this dialog refused before its first device call (an
  // option or a setting it cannot use, naming the file and key), or empty. The workers
  // set it.
  const QString& Refusal() const { return refusal_; }
  void SetRefusal(const QString& why) { refusal_ = why; }
  // What a worker's failed result says, as a single run's message and a batch's last
  // failure: "未找到加密锁" (kNoToken), "无法打开文件 <image>" (kImageNotLoaded), else
  // "<operation>操作失败, 错误信息：<the result's text>!", then the refusal's reason on a
  // line of its own when the worker gave one.
  QString FailureText(const QString& operation, int result) const;
  QProgressBar* Progress() const { return progress_; }
  QString StatusText() const;
  // A batch's last failure, shown below its progress: "最近一次失败：" and the failure's
  // text (FailureText). Empty until a token fails.
  QString LastFailureText() const;
  int SuccessCount() const { return successes_; }
  int FailureCount() const { return failures_; }
  QPushButton* CloseButton() const { return closeButton_; }
  bool StepPending() const { return batchTimer_.isActive(); }
  // The window the run's developer-PIN prompts and messages are opened over, and so
  // centred on: the one this dialog was opened over (the main window), as for the prompts
  // of every page; never this dialog, a frameless popup that a window manager may put
  // anywhere. Null without a parent: the active window.
  QWidget* PromptOwner() const { return parentWidget(); }

  // Registers for device changes and schedules the first step (OnInitDialog).
  int exec() override;

  void OnDeviceChange(uint32_t event);
  // Button 1008: ends the batch.
  void OnClose();

  void accept() override {}  // OK and Cancel do nothing
  void reject() override {}

 private:
  void OnSingleCopyTimer();
  void OnBatchStepTimer();
  void ShowCounts();
  void SetStatus(const QString& text);
  void FinishWith(const QString& message);

  InitOptions options_;
  QString refusal_;
  QProgressBar* progress_;
  QLabel* status_;
  QLabel* lastFailure_;
  QLabel* successLabel_;
  QLabel* failureLabel_;
  QLineEdit* successEdit_;
  QLineEdit* failureEdit_;
  QPushButton* closeButton_;
  int successes_ = 0;
  int failures_ = 0;
  QTimer singleTimer_;  // timer 0
  QTimer batchTimer_;   // timer 1
};

}  // namespace kv::tokenforge
