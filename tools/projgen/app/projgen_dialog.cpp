// Projgen's main dialog over ProjgenDialogLogic.
#include "projgen_dialog.h"

#include <QContextMenuEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QValidator>

#include "about_dialog.h"
#include "get_keil_path_dialog.h"
#include "platform/shell.h"
#include "projgen/keil_setup.h"
#include "projgen/project_templates.h"
#include "projgen_icon.h"
#include "ui/dialog_button.h"
#include "ui/dialog_units.h"

namespace kv::projgen {
namespace {

// The path field takes at most 255 typed characters; longer paths that the dialog itself
// puts there (a folder with the name appended) are shown whole.
class TypedLengthValidator : public QValidator {
 public:
  using QValidator::QValidator;
  // The main Projgen dialog is a Qt view over ProjgenDialogLogic, which holds the state and
  // decides what the widgets show. The constructor lays out the widgets in dialog units, creates
  // the logic with two callbacks, one picking a folder and one opening a folder, which picker_ and
  // opener_ replace when set. It then connects widget signals to the logic's handlers, most
  // followed by Refresh, which copies the logic's name, path list, selection, path text, model and
  // OK state back into the widgets. Prompts come from the caller or, when none are passed, from
  // qtPrompts_. Configure and About open modal dialogs; TypedLengthValidator rejects typed path
  // text longer than 255 characters.
  State validate(QString& input, int&) const override { return input.size() <= 255 ? Acceptable : Invalid; }
};

}  // namespace

void PathCombo::showPopup() {
  // The signal goes out before the list opens, so its handler can have the logic refill the items
  // and Refresh show them in this popup.
  emit aboutToDropDown();
  QComboBox::showPopup();
}

CProjgenDlg::CProjgenDlg(const RecentPaths& recent, ProgramDirs dirs, UserPrompts* prompts, QWidget* parent)
    : QDialog(parent), qtPrompts_(this), prompts_(prompts ? *prompts : qtPrompts_), wizard_(prompts_, std::move(dirs)) {
  setWindowTitle("KV520 Keil工程向导");
  setWindowIcon(ProjgenIcon());
  setFont(kv::ui::DialogFont());
  const kv::ui::DialogUnits units(font());
  units.SizeDialog(this, 250, 96);

  auto* nameLabel = new QLabel("工程名称：", this);
  units.Place(nameLabel, 10, 12, 44, 8);
  name_ = new QLineEdit(this);
  // The name field accepts at most 63 characters.
  name_->setMaxLength(63);
  units.Place(name_, 56, 10, 184, 12);

  auto* pathLabel = new QLabel("工程路径：", this);
  units.Place(pathLabel, 10, 32, 44, 8);
  path_ = new PathCombo(this);
  path_->setEditable(true);
  path_->setInsertPolicy(QComboBox::NoInsert);
  // The validator is parented to the combo, so Qt deletes it with the combo.
  path_->lineEdit()->setValidator(new TypedLengthValidator(path_));
  units.Place(path_, 56, 30, 162, 12);
  auto* browse = new ui::DialogButton("&...", this);
  units.Place(browse, 222, 29, 18, 14);

  auto* modelLabel = new QLabel("工程模式：", this);
  units.Place(modelLabel, 10, 52, 44, 8);
  model_ = new QComboBox(this);
  // The text is converted with an explicit length, so comboText need not end with a null
  // character.
  for (const auto& m : kMemoryModels) model_->addItem(QString::fromUtf8(m.comboText.data(), m.comboText.size()));
  units.Place(model_, 56, 50, 90, 12);

  configure_ = new ui::DialogButton("配置keil 环境", this);
  units.Place(configure_, 10, 74, 64, 14);
  ok_ = new ui::DialogButton("确定", this);
  ok_->setDefault(true);
  units.Place(ok_, 132, 74, 50, 14);
  auto* cancel = new ui::DialogButton("取消", this);
  units.Place(cancel, 190, 74, 50, 14);

  // The logic is created after the widgets exist, because OnInitDialog and the callbacks below
  // lead to Refresh, which reads them.
  logic_ = std::make_unique<ProjgenDialogLogic>(
      wizard_, prompts_, recent,
      [this](const std::string& initial) -> std::optional<std::string> {
        if (picker_) return picker_(initial);
        const QString folder = QFileDialog::getExistingDirectory(this, "请选择文件夹", QString::fromStdString(initial));
        // A cancelled folder picker gives nullopt, which tells the logic no folder was chosen.
        if (folder.isEmpty()) return std::nullopt;
        return folder.toStdString();
      },
      [this](const std::string& folder) {
        if (opener_)
          opener_(folder);
        else
          kv::platform::ShellOpenInBackground(folder);
      });

  // textEdited fires only on user edits, so the setText calls inside Refresh do not lead back
  // here.
  connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) {
    logic_->OnNameChange(text.toStdString());
    Refresh();
  });
  // The event filter turns focus entering the name field into OnNameSetFocus; see eventFilter.
  name_->installEventFilter(this);
  connect(path_->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
    logic_->OnPathEditChange(text.toStdString());
    Refresh();
  });
  // activated fires only when the user picks an item, not when Refresh sets the index.
  connect(path_, &QComboBox::activated, this, [this](int index) {
    logic_->OnPathSelChange(index);
    Refresh();
  });
  connect(path_, &PathCombo::aboutToDropDown, this, [this] {
    logic_->OnPathDropDown();
    Refresh();
  });
  // No Refresh follows a model change, so the other widgets are only updated at the next Refresh.
  connect(model_, &QComboBox::activated, this, [this](int index) { logic_->OnModelSelChange(index); });
  connect(browse, &QPushButton::clicked, this, [this] {
    logic_->OnBrowse();
    Refresh();
  });
  connect(ok_, &QPushButton::clicked, this, &CProjgenDlg::OnOK);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(configure_, &QPushButton::clicked, this, &CProjgenDlg::OnConfigureKeil);

  // The logic loads its starting state first; Refresh then puts it into the widgets.
  logic_->OnInitDialog();
  Refresh();
}

void CProjgenDlg::Refresh() {
  // The blockers keep clear, addItems and setCurrentIndex from emitting signals that would call
  // back into the logic during the update.
  const QSignalBlocker blockName(name_);
  const QSignalBlocker blockPath(path_);
  const QSignalBlocker blockPathEdit(path_->lineEdit());
  const QSignalBlocker blockModel(model_);
  const QString name = QString::fromStdString(logic_->NameText());
  if (name_->text() != name) name_->setText(name);

  QStringList items;
  for (const auto& item : logic_->PathItems()) items << QString::fromStdString(item);
  QStringList shown;
  for (int i = 0; i < path_->count(); ++i) shown << path_->itemText(i);
  // The list is rebuilt only when it differs, because clear also resets the current index and edit
  // text.
  if (shown != items) {
    path_->clear();
    path_->addItems(items);
  }
  // Only what changed is set, so that typing keeps the cursor where it is.
  if (path_->currentIndex() != logic_->SelectedPath()) path_->setCurrentIndex(logic_->SelectedPath());
  const QString text = QString::fromStdString(logic_->PathText());
  if (path_->currentText() != text) path_->setEditText(text);
  // The model and the OK button are set each time; setting an unchanged index does not move a
  // cursor.
  model_->setCurrentIndex(logic_->Model());
  ok_->setEnabled(logic_->OkEnabled());
}

bool CProjgenDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == name_ && event->type() == QEvent::FocusIn) {
    logic_->OnNameSetFocus();
    Refresh();
  }
  // The base filter's result is returned, so the focus event still reaches the name field.
  return QDialog::eventFilter(watched, event);
}

void CProjgenDlg::OnOK() {
  // Does nothing while OK is disabled, so logic's OnOK runs only when OkEnabled held at the last
  // Refresh.
  if (!ok_->isEnabled()) return;
  logic_->OnOK();
  Refresh();
}

void CProjgenDlg::OnConfigureKeil() {
  // candidates stays alive until this function returns, after the dialog that keeps a reference to
  // it has closed.
  const std::vector<std::string> candidates = KeilCandidates();
  CGetKeilPathDlg dialog(candidates, prompts_, this);
  // Cancel leaves the Keil set-up untouched.
  if (dialog.exec() != QDialog::Accepted) return;
  // Configures Keil with the folder the dialog has checked and the program folders held by the
  // wizard.
  ConfigureKeil(prompts_, wizard_.Dirs(), dialog.GetPath());
}

void CProjgenDlg::OnAbout() {
  // exec runs the About box modally; it is destroyed on return.
  CAboutDlg about(this);
  about.exec();
}

// The About item, which the original offers in the system menu, sits in the dialog's
// context menu: window managers give programs no way into theirs.
void CProjgenDlg::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  menu.addAction("关于 Projgen(&A)...", this, &CProjgenDlg::OnAbout);
  // exec blocks until an item is chosen or the menu closes; the menu lives only for this event.
  menu.exec(event->globalPos());
}

}  // namespace kv::projgen
