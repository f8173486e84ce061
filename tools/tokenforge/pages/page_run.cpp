// The run page's window.
#include "tokenforge/pages/page_run.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "tokenforge/pages/dlg_fast_input_data.h"
#include "tokenforge/pages/field_check.h"
#include "ui/pin_field.h"

namespace kv::tokenforge {

// The PIN field is limited to kRunUserPinLength, the length Run insists on. The two hex editors
// show the logic's input and output buffers, at first for kMaxRunInput bytes each, and the output
// editor is read-only. An event filter on the length field reacts when that field loses focus.
CPageRun::CPageRun(QWidget* parent, const DeviceApi& api) : CTokenPage(parent), logic_(api) {
  setObjectName("CPageRun");
  AddLabel("文件路径：", 7, 9, 44, 8);
  path_ = AddEdit(53, 7, 100, 14, "edit1019");
  AddLabel("用户密码：", 165, 9, 44, 8);
  pin_ = AddPasswordEdit(211, 7, 100, 14, "edit1026");
  ui::LimitPinField(pin_, kRunUserPinLength);

  AddLabel("在您运行ＩＣ卡程序时，如果有输入数据，请先输入＂输入数据的长度＂；如果无输入数据，请先输入＂0＂。"
           "以十进制表示的，单位是字节。",
           7, 28, 304, 18);

  AddLabel("输入数据长度：", 7, 53, 60, 8);
  length_ = AddEdit(69, 51, 40, 14, "edit1020");
  AddLabel("字节", 113, 53, 20, 8);
  QPushButton* quickEdit = AddButton("快速编辑(&F)", 231, 50, 80, 15, "button1025");

  input_ = new ui::CHexEdit(ui::HexEditBuild::Tokenforge, this);
  input_->setObjectName("hex1015");
  Units().Place(input_, 7, 71, 304, 80);
  output_ = new ui::CHexEdit(ui::HexEditBuild::Tokenforge, this);
  output_->setObjectName("hex1016");
  Units().Place(output_, 7, 157, 304, 80);

  AddLabel("返回状态:", 7, 248, 40, 8);
  status_ = AddEdit(49, 246, 180, 14, "edit1022");
  status_->setReadOnly(true);
  QPushButton* run = AddButton("运行", 261, 245, 50, 16, "button1023");

  // The editors show address, hexadecimal and character columns with short addresses.
  input_->SetData(logic_.Input().data(), kMaxRunInput);
  output_->SetData(logic_.Output().data(), kMaxRunInput);
  for (ui::CHexEdit* editor : {input_, output_}) editor->SetOptions(true, true, true, false);
  output_->SetReadOnly(true);

  connect(run, &QPushButton::clicked, this, &CPageRun::OnRun);
  connect(quickEdit, &QPushButton::clicked, this, &CPageRun::OnQuickEdit);
  connect(path_, &QLineEdit::textEdited, this, [this] { FilterIdEditor(path_, true); });
  // eventFilter watches length_ for FocusOut, which runs OnLengthKillFocus.
  length_->installEventFilter(this);
  ShowFields();
}

// Returns false when the length text is not a decimal of at most kMaxRunInput. inputLength then
// keeps its old value, but the PIN and path have already been taken.
bool CPageRun::TakeFields() {
  RunFields& fields = logic_.Fields();
  fields.userPin = pin_->text().toStdString();
  fields.path = path_->text().toStdString();
  uint32_t length = 0;
  if (!ParseDecimalField(length_->text().toStdString(), kMaxRunInput, &length)) {
    ShowMessage(RangeMessage(kMaxRunInput));
    return false;
  }
  fields.inputLength = static_cast<int>(length);
  return true;
}

void CPageRun::ShowFields() {
  const RunFields& fields = logic_.Fields();
  length_->setText(QString::number(fields.inputLength));
  pin_->setText(QString::fromStdString(fields.userPin));
  path_->setText(QString::fromStdString(fields.path));
  status_->setText(QString::fromStdString(fields.status));
}

// On a refused length the text is selected for retyping and nothing runs. Otherwise the editor's
// whole content goes to Run, which uses at most inputLength bytes of it. Only on success is the
// output editor reloaded with OutputLength bytes and the status shown; a failure leaves the old
// output.
void CPageRun::OnRun() {
  if (!TakeFields()) {
    length_->selectAll();
    length_->setFocus();
    return;
  }
  // The max with 0 keeps a negative editor length from turning into a huge size_t.
  std::vector<uint8_t> editor(static_cast<size_t>(std::max(input_->Logic().Length(), 0)));
  input_->GetData(editor.data(), static_cast<int>(editor.size()));
  const ActionResult result = logic_.Run(editor.data(), static_cast<int>(editor.size()));
  if (result.succeeded) {
    output_->SetData(logic_.Output().data(), logic_.OutputLength());
    ShowFields();
  }
  ShowResult(result);
}

bool CPageRun::eventFilter(QObject* watched, QEvent* event) {
  // The event is still passed to the base class, so the field handles its focus loss as usual.
  if (watched == length_ && event->type() == QEvent::FocusOut) OnLengthKillFocus();
  return CTokenPage::eventFilter(watched, event);
}

// An invalid length sets both the field and inputLength to kMaxRunInput, takes the focus back and
// says so. A valid length equal to the old one changes nothing. A new one reloads the input editor
// from the buffer at that length, so going from 10 to 20 shows ten more bytes of the buffer.
void CPageRun::OnLengthKillFocus() {
  const int old = logic_.Fields().inputLength;
  uint32_t length = 0;
  if (!ParseDecimalField(length_->text().toStdString(), kMaxRunInput, &length)) {
    logic_.Fields().inputLength = kMaxRunInput;
    length_->setText(QString::number(kMaxRunInput));
    length_->setFocus();
    ShowMessage(RangeMessage(kMaxRunInput));
    return;
  }
  logic_.Fields().inputLength = static_cast<int>(length);
  if (static_cast<int>(length) == old) return;
  input_->SetData(logic_.Input().data(), static_cast<int>(length));
}

void CPageRun::OnQuickEdit() {
  const auto [anchor, end] = input_->GetSel();
  // A negative anchor or end means nothing is selected.
  if (anchor < 0 || end < 0) {
    ShowMessage("请选择快速编辑插入点");
    return;
  }
  // The selection may run backwards: anchor 5 and end 2 give start 2 and stop 5.
  const int start = std::min(anchor, end);
  const int stop = std::max(anchor, end);
  // Bytes typed into the editor since the last run go into the buffer first, so that
  // reloading the editor below keeps them.
  const int typed = std::min(input_->Logic().Length(), kMaxRunInput);
  if (typed > 0) input_->GetData(logic_.Input().data(), typed);
  // The dialog receives stop and a pointer into the buffer at start.
  CDlgFastInputData dialog(stop, logic_.Input().data() + start, this);
  // quickEditRunner_, when set, runs the dialog in place of the modal exec.
  if (quickEditRunner_)
    quickEditRunner_(dialog);
  else
    dialog.exec();
  // The dialog hands back its value whichever way it closed.
  const FastInputData& data = dialog.Data();
  // data.Length() bytes are written into the buffer from start, and the editor is then reloaded at
  // the current input length.
  std::copy_n(data.Value().begin(), data.Length(), logic_.Input().begin() + start);
  input_->SetData(logic_.Input().data(), logic_.Fields().inputLength);
}

}  // namespace kv::tokenforge
