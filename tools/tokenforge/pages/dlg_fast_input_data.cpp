// The quick-edit dialog's window.
#include "tokenforge/pages/dlg_fast_input_data.h"
#include "ui/dialog_button.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace kv::tokenforge {
namespace {

// A type radio's label, the number used in its object name, and its position in dialog units.
struct TypeRadio {
  const char* text;
  int id;
  int x, y;
};
// In group order with their type index.
constexpr TypeRadio kTypeRadios[] = {
    {"byte  1", 1047, 14, 18}, {"int   2", 1048, 64, 18},  {"word  2", 1052, 114, 18},
    {"long   4", 1049, 14, 32}, {"dword  4", 1050, 64, 32}, {"double 8", 1051, 114, 32},
};

}  // namespace

// Builds every control in dialog units of the shared dialog font. data_ holds the value; each
// handler copies the field's text into data_, calls data_, and writes data_'s text back into the
// field.
CDlgFastInputData::CDlgFastInputData(int count, const uint8_t* bytes, QWidget* parent)
    : QDialog(parent), data_(count, bytes) {
  setObjectName("CDlgFastInputData");
  setWindowTitle(QString::fromUtf8("快捷数据窗口"));
  setFont(ui::DialogFont());
  const ui::DialogUnits units(ui::DialogFont());
  units.SizeDialog(this, 172, 96);

  auto* group = new QGroupBox(QString::fromUtf8(" 数据类型 "), this);
  units.Place(group, 7, 6, 158, 44);
  types_ = new QButtonGroup(this);
  for (int index = 0; index < static_cast<int>(std::size(kTypeRadios)); ++index) {
    const TypeRadio& radio = kTypeRadios[index];
    auto* button = new QRadioButton(QString::fromUtf8(radio.text), this);
    button->setObjectName(QStringLiteral("radio%1").arg(radio.id));
    units.Place(button, radio.x, radio.y, 48, 10);
    // The button's id in types_ is its index in kTypeRadios, the same number data_.Type() and
    // OnTypeClicked use.
    types_->addButton(button, index);
  }
  types_->button(data_.Type())->setChecked(true);

  auto* label = new QLabel(QString::fromUtf8("值:"), this);
  units.Place(label, 7, 58, 18, 8);
  value_ = new QLineEdit(QString::fromStdString(data_.Text()), this);
  value_->setObjectName("edit1046");
  units.Place(value_, 27, 56, 138, 14);
  // Lets eventFilter see the field's focus-in events.
  value_->installEventFilter(this);

  auto* ok = new ui::DialogButton(QString::fromUtf8("确定"), this);
  ok->setObjectName("button1");
  ok->setDefault(true);
  units.Place(ok, 115, 76, 50, 14);

  connect(ok, &QPushButton::clicked, this, &CDlgFastInputData::accept);
  connect(types_, &QButtonGroup::idClicked, this, &CDlgFastInputData::OnTypeClicked);
}

// On focus-in, data_ may clear its placeholder, so the user types into an empty field; the event
// still goes on to QDialog.
bool CDlgFastInputData::eventFilter(QObject* watched, QEvent* event) {
  if (watched == value_ && event->type() == QEvent::FocusIn) {
    data_.SetText(value_->text().toStdString());
    data_.OnValueFocus();
    value_->setText(QString::fromStdString(data_.Text()));
  }
  return QDialog::eventFilter(watched, event);
}

// The text is synced before the type changes, so data_ parses what the user typed with the old
// type.
void CDlgFastInputData::OnTypeClicked(int type) {
  data_.SetText(value_->text().toStdString());
  data_.OnTypeClicked(type);
  value_->setText(QString::fromStdString(data_.Text()));
}

// Parses the final text before closing, so a caller of exec reads data_ already parsed.
void CDlgFastInputData::accept() {
  data_.SetText(value_->text().toStdString());
  data_.OnOk();
  value_->setText(QString::fromStdString(data_.Text()));
  QDialog::accept();
}

}  // namespace kv::tokenforge
