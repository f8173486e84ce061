// Tokenforge's main window: the page bar on the left, the six pages stacked on the page
// frame on the right, and the presence check that runs 200 ms after the start and after
// every device change (except during a batch run).
#pragma once

#include <QDialog>
#include <QTimer>
#include <array>

#include "page_set.h"

class QFrame;

namespace kv::tokenforge {

class COutlookBar;

// The main window's caption, by which the batch dialog finds it.
inline const QString kMainCaption = QStringLiteral("KV520 加密锁设置工具");

class CTokenforgeDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CTokenforgeDlg(QWidget* parent = nullptr);

  // Shows page `index` (0 to 5) and hides the others; any other index changes nothing.
  void ShowPage(int index);
  int CurrentPage() const { return currentPage_; }
  QWidget* Page(int index) const { return pages_.at(static_cast<size_t>(index)); }
  COutlookBar* Bar() const { return bar_; }

  // Presence timer 0: a one-shot check after `ms` milliseconds.
  void StartPresenceTimer(int ms) { presenceTimer_.start(ms); }
  void KillPresenceTimer() { presenceTimer_.stop(); }
  bool PresenceTimerActive() const { return presenceTimer_.isActive(); }

  void OnDeviceChange(uint32_t event);
  void ShowAbout();

  void accept() override {}  // the OK command does nothing

  // The main window among the top-level windows, found by its caption; null when none.
  static CTokenforgeDlg* Find();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void OnPresenceTimer();

  COutlookBar* bar_;
  std::array<QWidget*, kPageCount> pages_{};
  int currentPage_ = -1;
  bool noticeShowing_ = false;
  QTimer presenceTimer_;
};

}  // namespace kv::tokenforge
