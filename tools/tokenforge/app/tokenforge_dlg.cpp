// The main window: page bar, page frame, about command and presence check.
#include "tokenforge_dlg.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QMenu>

#include "about_dialog.h"
#include "hid_notification.h"
#include "notify_dialog.h"
#include "outlook_bar.h"
#include "presence_check.h"
#include "tokenforge/batch_flags.h"
#include "tokenforge_icons.h"
#include "ui/dialog_units.h"

namespace kv::tokenforge {
namespace {

constexpr int kPresenceDelayMs = 200;

struct BarEntry {
  const char* text;
  TokenforgeIconId icon;
};
const BarEntry kBarEntries[kPageCount] = {
    {"初始化", TokenforgeIconId::PageInit},       {"下载文件", TokenforgeIconId::PageDownload},
    {"运行文件", TokenforgeIconId::PageRun},      {"PIN码管理", TokenforgeIconId::PagePin},
    {"密钥对管理", TokenforgeIconId::PageRsaKey}, {"获取硬件信息", TokenforgeIconId::PageHardware},
};

}  // namespace

CTokenforgeDlg::CTokenforgeDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint) {
  const ui::DialogUnits du(ui::DialogFont());
  setFont(ui::DialogFont());
  setWindowTitle(kMainCaption);
  setWindowIcon(TokenforgeIcon(TokenforgeIconId::Main));
  du.SizeDialog(this, 416, 284);

  // Frame 1000, etched, holds the bar; frame 1001 is the rectangle every page takes.
  auto* barFrame = new QFrame(this);
  barFrame->setFrameStyle(QFrame::Box | QFrame::Sunken);
  du.Place(barFrame, 7, 7, 78, 270);
  bar_ = new COutlookBar(barFrame);
  bar_->setGeometry(barFrame->contentsRect());
  bar_->SetColors(QColor(135, 143, 162), Qt::white);
  for (int i = 0; i < kPageCount; ++i)
    bar_->AddItem(QString::fromUtf8(kBarEntries[i].text), i, TokenforgeIcon(kBarEntries[i].icon));
  connect(bar_, &COutlookBar::EntryClicked, this, &CTokenforgeDlg::ShowPage);

  auto* pageFrame = new QWidget(this);
  du.Place(pageFrame, 91, 7, 318, 270);
  pages_ = CreateTokenforgePages(pageFrame);
  for (QWidget* page : pages_) page->setGeometry(0, 0, pageFrame->width(), pageFrame->height());
  ShowPage(0);

  RegisterHidNotification(this, [this](DeviceEvent event) { OnDeviceChange(event); });
  presenceTimer_.setSingleShot(true);
  connect(&presenceTimer_, &QTimer::timeout, this, &CTokenforgeDlg::OnPresenceTimer);
  StartPresenceTimer(kPresenceDelayMs);
}

void CTokenforgeDlg::ShowPage(int index) {
  if (index < 0 || index >= kPageCount) return;
  for (int i = 0; i < kPageCount; ++i) pages_[static_cast<size_t>(i)]->setVisible(i == index);
  currentPage_ = index;
  bar_->SetCurrentPage(index);
}

void CTokenforgeDlg::OnDeviceChange(uint32_t event) {
  if (event == DBT_DEVNODES_CHANGED && !theBatchMode) StartPresenceTimer(kPresenceDelayMs);
}

void CTokenforgeDlg::OnPresenceTimer() {
  KillPresenceTimer();
  // A notice that is up checks by itself on every change; a second one would only cover it.
  if (noticeShowing_) return;
  KVContext context{};
  if (CheckTokenPresence(context) != TokenPresence::OneUsable) {
    noticeShowing_ = true;
    CNotifyDialog notice(this);
    notice.exec();
    noticeShowing_ = false;
  }
  CloseIfOpen(context);
}

void CTokenforgeDlg::ShowAbout() {
  CAboutDlg about(this);
  about.exec();
}

// The about command, which the original keeps in the system menu, sits in the window's
// context menu: window managers do not let programs extend their menu.
void CTokenforgeDlg::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  menu.addAction(QStringLiteral("关于 Tokenforge(&A)..."), this, &CTokenforgeDlg::ShowAbout);
  menu.exec(event->globalPos());
}

// Keys the pages pass on reach the main window only from its own controls (the page bar):
// Enter is the main window's OK command, which does nothing; Escape ends the program.
void CTokenforgeDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
  QDialog::keyPressEvent(event);
}

CTokenforgeDlg* CTokenforgeDlg::Find() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->windowTitle() == kMainCaption) {
      if (auto* main = qobject_cast<CTokenforgeDlg*>(window)) return main;
    }
  }
  return nullptr;
}

}  // namespace kv::tokenforge
