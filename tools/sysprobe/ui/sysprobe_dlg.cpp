// The main dialog (dialog 102): the report, the description and the steps, and the
// refresh, save, mail and cancel buttons.
#include "sysprobe_dlg.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <utility>

#include "about_dlg.h"
#include "sysprobe/bug_report.h"
#include "sysprobe/report_mail.h"
#include "ui/dialog_button.h"
#include "ui/dialog_units.h"
#include "ui/file_filter.h"
#include "ui/message_box_caption.h"

namespace kv::sysprobe {
namespace {

// The report's "\r\n" line ends as the edit control shows them.
QString ForDisplay(const std::string& text) {
  // Runs the diagnostic dialog: a read-only report pane filled by the injected builder, two
  // editable boxes for the description and the steps, and four buttons. The report stays in
  // m_strReport with its "\r\n" ends and is converted only for display. Saving and mailing
  // therefore use the builder's own text, joined with the typed fields after their line ends are
  // converted back. Every question to the user goes through DialogPrompts, whose Interactive set
  // uses real Qt dialogs and can be replaced by another set. The constructor builds the report
  // once, and Refresh rebuilds it into the same string.
  QString shown = QString::fromStdString(text);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return shown;
}

// Shared setup for all three edits: the vertical bar is always shown and lines wrap at the widget
// width, so no horizontal bar is needed. Tab moves focus, so it cannot be typed into the
// description or the steps.
QPlainTextEdit* MakeEdit(QWidget* parent, bool readOnly, const ui::DialogUnits& units) {
  auto* edit = new QPlainTextEdit(parent);
  edit->setReadOnly(readOnly);
  edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  edit->setTabChangesFocus(true);
  edit->setTabStopDistance(units.X(32));  // the edit control's tab stops: every 32 dialog units
  return edit;
}

}  // namespace

DialogPrompts DialogPrompts::Interactive() {
  DialogPrompts prompts;
  // Returns an empty QString when the user cancels or selects nothing, which OnSaveReport takes as
  // doing nothing.
  prompts.chooseSaveFile = [](QWidget* parent) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QString::fromStdString(ui::QtFileFilter("文本文件(*.txt)|*.txt|所有文件|*.*|")));
    // The dialog neither adds an extension nor asks before replacing: the save rules
    // append ".txt" and ask for every file they would replace.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // Qt's own widget dialog is required for the label texts and the named child widgets used
    // below to exist.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setWindowTitle(QStringLiteral("另存为"));
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("保存在(&I):"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("文件名(&N):"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("保存类型(&T):"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("保存(&S)"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("取消"));
    // A label shows its "&" as the mnemonic of the control it names only when it has that
    // control as its buddy; the dialog gives the folder and type labels none.
    const std::pair<const char*, const char*> buddies[] = {{"lookInLabel", "lookInCombo"},
                                                           {"fileTypeLabel", "fileTypeCombo"}};
    for (const auto& [label, buddy] : buddies) {
      auto* text = dialog.findChild<QLabel*>(QString::fromLatin1(label));
      // A missing child gives nullptr and is skipped, and an existing buddy is left as it is.
      if (text != nullptr && text->buddy() == nullptr) {
        text->setBuddy(dialog.findChild<QWidget*>(QString::fromLatin1(buddy)));
      }
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().first();
  };
  // No is the default button, so Enter does not replace the file; only a click on Yes returns
  // true, and any other way of closing returns false.
  prompts.confirmReplace = [](QWidget* parent, const QString& file) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("确认另存为"),
                    QStringLiteral("%1 已存在。\n要替换它吗?").arg(file), QMessageBox::NoButton, parent);
    QPushButton* yes = box.addButton(QStringLiteral("是(&Y)"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("否(&N)"), QMessageBox::NoRole);
    box.setDefaultButton(no);
    ui::FitCaption(box);
    box.exec();
    return box.clickedButton() == yes;
  };
  prompts.showMessage = [](QWidget* parent, const QString& text) {
    // The caption is the application name that main sets.
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::NoButton, parent);
    box.setDefaultButton(box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole));
    ui::FitCaption(box);
    box.exec();
  };
  return prompts;
}

// The widgets are placed in dialog units from the dialog font, and the report is built last
// because it writes into report_.
CSysprobeDlg::CSysprobeDlg(ReportBuilder buildReport, DialogPrompts prompts, QWidget* parent)
    : QDialog(parent), m_hIcon(SysprobeIcon()), buildReport_(std::move(buildReport)), prompts_(std::move(prompts)) {
  setWindowTitle(QStringLiteral("KV520系统诊断工具"));
  setWindowIcon(m_hIcon);
  setFont(ui::DialogFont());
  const ui::DialogUnits units(font());
  units.SizeDialog(this, 400, 290);

  // The group box frames the report pane, which sits 6 units across and 9 down inside it.
  auto* group = new QGroupBox(this);
  units.Place(group, 7, 3, 386, 160);
  report_ = MakeEdit(this, true, units);
  units.Place(report_, 13, 12, 374, 145);

  auto* descriptionLabel = new QLabel(QStringLiteral("问题描述："), this);
  units.Place(descriptionLabel, 7, 168, 100, 8);
  description_ = MakeEdit(this, false, units);
  units.Place(description_, 7, 178, 386, 40);
  descriptionLabel->setBuddy(description_);

  auto* stepsLabel = new QLabel(QStringLiteral("重现问题的步骤："), this);
  units.Place(stepsLabel, 7, 222, 100, 8);
  steps_ = MakeEdit(this, false, units);
  units.Place(steps_, 7, 232, 386, 36);
  stepsLabel->setBuddy(steps_);

  refresh_ = new ui::DialogButton(QStringLiteral("刷新信息"), this);
  units.Place(refresh_, 181, 272, 50, 14);
  save_ = new ui::DialogButton(QStringLiteral("保存信息"), this);
  units.Place(save_, 235, 272, 50, 14);
  mail_ = new ui::DialogButton(QStringLiteral("发送邮件"), this);
  units.Place(mail_, 289, 272, 50, 14);
  cancel_ = new ui::DialogButton(QStringLiteral("取消"), this);
  units.Place(cancel_, 343, 272, 50, 14);

  connect(refresh_, &QPushButton::clicked, this, &CSysprobeDlg::OnRefresh);
  connect(save_, &QPushButton::clicked, this, &CSysprobeDlg::OnSaveReport);
  connect(mail_, &QPushButton::clicked, this, &CSysprobeDlg::OnSendMail);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

  // The window system gives a Qt dialog no system menu to extend: the About item is on the
  // dialog's context menu and on F1.
  auto* about = new QAction(QStringLiteral("关于 Sysprobe(&A)..."), this);
  about->setShortcut(QKeySequence::HelpContents);
  connect(about, &QAction::triggered, this, &CSysprobeDlg::ShowAbout);
  // Adding the action to the dialog puts it in actions(), which the context menu lists, and makes
  // F1 work while the dialog is active.
  addAction(about);

  BuildSystemReport();
}

// Gives access to the edits by control id; any other id gives nullptr, as does Button for unknown
// ids.
QPlainTextEdit* CSysprobeDlg::Edit(ControlId id) const {
  switch (id) {
    case IDC_REPORT:
      return report_;
    case IDC_DESCRIPTION:
      return description_;
    case IDC_STEPS:
      return steps_;
    default:
      return nullptr;
  }
}

QPushButton* CSysprobeDlg::Button(ControlId id) const {
  switch (id) {
    case IDC_REFRESH:
      return refresh_;
    case IDC_SAVE:
      return save_;
    case IDC_SENDMAIL:
      return mail_;
    case IDCANCEL_BUTTON:
      return cancel_;
    default:
      return nullptr;
  }
}

// The builder writes straight into m_strReport, so it must replace the old contents; the wait
// cursor covers only the build, not the display update.
void CSysprobeDlg::BuildSystemReport() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  buildReport_(m_strReport);
  QApplication::restoreOverrideCursor();
  report_->setPlainText(ForDisplay(m_strReport));
}

void CSysprobeDlg::OnRefresh() { BuildSystemReport(); }

std::string CSysprobeDlg::ComposeBugReport() const {
  // Typed text gets the report's line ends, as the edit controls hand it out.
  return sysprobe::ComposeBugReport(m_strReport, WithCrLf(description_->toPlainText().toStdString()),
                                    WithCrLf(steps_->toPlainText().toStdString()));
}

void CSysprobeDlg::OnSaveReport() {
  // The text is composed before the file prompt, so it holds what was typed at the click.
  // ResolveSaveName decides the final file and whether it replaces one; declining the replacement
  // aborts silently, and only a failed save shows a message.
  const std::string text = ComposeBugReport();
  const QString chosen = prompts_.chooseSaveFile(this);
  if (chosen.isEmpty()) return;
  const SaveTarget target = ResolveSaveName(chosen.toStdString());
  if (target.replacesExisting && !prompts_.confirmReplace(this, QString::fromStdString(target.file.string()))) return;
  if (!SaveBugReport(target.file, text)) prompts_.showMessage(this, QStringLiteral("打开文件失败！"));
}

void CSysprobeDlg::OnSendMail() {
  // Only the Failed outcome is reported; any other outcome stays silent.
  if (SendBugReport(ComposeBugReport()) == MailOutcome::Failed)
    prompts_.showMessage(this, QStringLiteral("打开默认邮件程序失败!"));
}

void CSysprobeDlg::ShowAbout() {
  CAboutDlg about(this);
  about.exec();
}

void CSysprobeDlg::contextMenuEvent(QContextMenuEvent* event) {
  // The menu lists the dialog's own actions, which here is the About item.
  QMenu menu(this);
  menu.addActions(actions());
  menu.exec(event->globalPos());
}

}  // namespace kv::sysprobe
