// The PIN page's window.
#include "tokenforge/pages/page_pin.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "ui/pin_field.h"

namespace kv::tokenforge {

// Builds the PIN change group from top to bottom: the type drop list, the directory path, three
// password fields for the old, new and confirming PIN, and the retry count. Below it sits the
// explanation group. The signals are connected before ShowFields puts PinLogic's starting values
// into the widgets, which are the default PIN of the initial type in all three PIN fields.
// LimitPinFields then sets their length for the current type.
CPagePin::CPagePin(QWidget* parent, const DeviceApi& api) : CTokenPage(parent), logic_(api) {
  setObjectName("CPagePin");
  AddGroup("修改口令", 7, 4, 304, 176);
  AddLabel("修改口令类型：", 19, 22, 120, 8);
  type_ = AddDropList(143, 20, 156, 14, "combo1012");
  // The drop list's index is what PinLogic compares with kPinTypeUser, so the items must keep the
  // order of kPinTypeTexts.
  for (const char* text : kPinTypeTexts) type_->addItem(QString::fromUtf8(text));
  AddLabel("输入您要修改密码的目录路径：", 19, 44, 120, 8);
  path_ = AddEdit(143, 42, 156, 14, "edit1010");
  AddLabel("原口令：", 19, 66, 120, 8);
  oldPin_ = AddPasswordEdit(143, 64, 156, 14, "edit1027");
  AddLabel("新口令：", 19, 88, 120, 8);
  newPin_ = AddPasswordEdit(143, 86, 156, 14, "edit1008");
  AddLabel("确认新口令：", 19, 110, 120, 8);
  confirmation_ = AddPasswordEdit(143, 108, 156, 14, "edit1028");
  AddLabel("PIN重试次数：", 19, 132, 120, 8);
  retry_ = AddEdit(143, 130, 156, 14, "edit1007");
  QPushButton* modify = AddButton("修改PIN", 249, 155, 50, 16, "button1");
  SetDefaultButton(modify);

  AddGroup("说明", 7, 188, 304, 44);
  AddLabel("由于KV520每一个目录都有一个开发商口令和一个用户口令，因此您必须将每个目录的口令设置为一个较为复杂的字符串。",
           15, 201, 288, 26);

  connect(modify, &QPushButton::clicked, this, &CPagePin::OnModify);
  connect(type_, &QComboBox::currentIndexChanged, this, &CPagePin::OnTypeChange);
  // textEdited fires only on the user's edits, not on setText, so the path filter never runs while
  // ShowFields fills the widgets.
  connect(path_, &QLineEdit::textEdited, this, [this] { FilterIdEditor(path_, true); });
  ShowFields();
  LimitPinFields();
}

// PinLogic reads only its own fields, so this copy must run before any call into the logic.
void CPagePin::TakeFields() {
  PinFields& fields = logic_.Fields();
  fields.typeIndex = type_->currentIndex();
  fields.path = path_->text().toStdString();
  fields.oldPin = oldPin_->text().toStdString();
  fields.newPin = newPin_->text().toStdString();
  fields.confirmation = confirmation_->text().toStdString();
  fields.retryText = retry_->text().toStdString();
}

void CPagePin::ShowFields() {
  const PinFields& fields = logic_.Fields();
  // Without the blocker, setting the index would emit currentIndexChanged and run OnTypeChange.
  // Its TakeFields would then copy the widgets' not yet updated texts back over the fields being
  // shown.
  const QSignalBlocker block(type_);
  type_->setCurrentIndex(fields.typeIndex);
  path_->setText(QString::fromStdString(fields.path));
  oldPin_->setText(QString::fromStdString(fields.oldPin));
  newPin_->setText(QString::fromStdString(fields.newPin));
  confirmation_->setText(QString::fromStdString(fields.confirmation));
  retry_->setText(QString::fromStdString(fields.retryText));
}

// When Modify refuses the retry count, it has reset the retry text to "255". Reloading the widgets
// shows that value, selected and focused, so it can be typed over. In every other outcome the
// widgets keep what was typed.
void CPagePin::OnModify() {
  TakeFields();
  const ActionResult result = logic_.Modify();
  if (logic_.RetryRefused()) {
    ShowResult(result);
    ShowFields();
    retry_->selectAll();
    retry_->setFocus();
    return;
  }
  ShowResult(result);
}

// The fields hold the chosen PIN's bytes. A developer PIN field takes no more than it holds;
// a user PIN field keeps the beginning of a longer text, so a character typed into the
// middle of a full one stays and the last goes.
void CPagePin::LimitPinFields() {
  const int type = type_->currentIndex();
  const ui::PinFieldOverflow overflow = type == kPinTypeUser ? ui::PinFieldOverflow::Cut : ui::PinFieldOverflow::Drop;
  for (QLineEdit* edit : {oldPin_, newPin_, confirmation_}) ui::LimitPinField(edit, PinLengthOf(type), overflow);
}

// TakeFields goes first so the logic holds the current texts. The logic empties the three PIN
// fields only when the type differs from the last one recorded, and only then are the widgets
// reloaded. The length limit is set again on every change.
void CPagePin::OnTypeChange() {
  TakeFields();
  if (logic_.OnTypeChange(type_->currentIndex())) ShowFields();
  LimitPinFields();
}


}  // namespace kv::tokenforge
