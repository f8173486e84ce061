// The installation-folder dialog of the IDE set-up.
#include "get_keil_path_dialog.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "projgen/path_rules.h"
#include "projgen/user_prompts.h"
#include "ui/dialog_button.h"
#include "ui/dialog_units.h"

namespace kv::projgen {
namespace {

// Shows the dialog that asks for the Keil installation folder and keeps the chosen path in path_.
// LessNoCase orders the candidates without regard to case for the editable combo box; a line edit
// covers the same spot and is shown instead when there are no candidates. VisibleText and
// SetVisibleText pick their widget with the same candidates_.empty() test the constructor uses, so
// they always address the one that is visible. OnBrowse fills the visible field from a folder
// picker; OnOK accepts only a non-empty path that exists and otherwise warns through prompts_ and
// stays open. candidates_ is a reference, so the vector passed in must outlive the dialog.
bool LessNoCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // Compares character by character after lower-casing: "keil" sorts before "KEIL2", and "Keil"
    // and "keil" count as equal.
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

CGetKeilPathDlg::CGetKeilPathDlg(const std::vector<std::string>& candidates, UserPrompts& prompts, QWidget* parent)
    : QDialog(parent), candidates_(candidates), prompts_(prompts) {
  setWindowTitle("请输入Keil安装路径");
  setFont(kv::ui::DialogFont());
  const kv::ui::DialogUnits units(font());
  units.SizeDialog(this, 226, 74);

  // 1010 and 1011 share one place; exactly one of them is shown.
  combo_ = new QComboBox(this);
  combo_->setEditable(true);
  // NoInsert keeps typed text out of the list, so the items stay exactly the candidates.
  combo_->setInsertPolicy(QComboBox::NoInsert);
  units.Place(combo_, 7, 9, 190, 12);
  edit_ = new QLineEdit(this);
  units.Place(edit_, 7, 9, 190, 12);
  auto* browse = new ui::DialogButton("&...", this);
  units.Place(browse, 201, 8, 18, 14);
  auto* hint = new QLabel("提示：如果Keil 没有安装，请在安装之后再运行本步骤。", this);
  hint->setWordWrap(true);
  units.Place(hint, 7, 30, 212, 16);
  auto* ok = new ui::DialogButton("确定", this);
  ok->setDefault(true);
  units.Place(ok, 113, 53, 50, 14);
  auto* cancel = new ui::DialogButton("取消", this);
  units.Place(cancel, 169, 53, 50, 14);

  connect(browse, &QPushButton::clicked, this, &CGetKeilPathDlg::OnBrowse);
  connect(ok, &QPushButton::clicked, this, &CGetKeilPathDlg::OnOK);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  // OnInitDialog: the candidates, sorted as the list sorts them, item 0 selected.
  std::vector<std::string> sorted = candidates_;
  // stable_sort keeps candidates that differ only by case in the order they were passed in.
  std::stable_sort(sorted.begin(), sorted.end(), LessNoCase);
  for (const auto& candidate : sorted) combo_->addItem(QString::fromStdString(candidate));
  if (!sorted.empty()) {
    // With candidates, the first sorted one starts selected and the line edit in the same place is
    // hidden.
    combo_->setCurrentIndex(0);
    edit_->hide();
  } else {
    // Without candidates the empty combo is hidden, leaving the line edit for typing a path.
    combo_->hide();
  }
}

QString CGetKeilPathDlg::VisibleText() const {
  return candidates_.empty() ? edit_->text() : combo_->currentText();
}

void CGetKeilPathDlg::SetVisibleText(const QString& text) {
  if (candidates_.empty())
    edit_->setText(text);
  else
    combo_->setEditText(text);
}

void CGetKeilPathDlg::OnOK() {
  const std::string path = VisibleText().toStdString();
  std::error_code error;
  // The error_code overload makes a path that cannot be checked count as missing instead of
  // throwing.
  if (!path.empty() && std::filesystem::exists(path, error)) {
    path_ = path;
    accept();
    return;
  }
  // The dialog stays open after the warning, so the user can correct the path or cancel.
  prompts_.Show({"路径不存在！", kAppCaption, MessageIcon::Warning, MessageButtons::Ok});
}

void CGetKeilPathDlg::OnBrowse() {
  const QString folder = QFileDialog::getExistingDirectory(this, "请选择文件夹");
  // A cancelled picker returns an empty string, leaving the current text as it was.
  if (!folder.isEmpty()) SetVisibleText(folder);
}

}  // namespace kv::projgen
