// Dialog construction helpers.
#include "dialog_layout.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "cardshelf/dialog_checks.h"
#include "ui/dialog_button.h"

namespace kv::cardshelf {

// The dialog and the unit converter use the same font, so unit-based placement matches what the
// dialog draws. The context-help title button is removed.
DialogLayout::DialogLayout(QDialog* dialog, const char* caption, int cx, int cy)
    : m_dialog(dialog), m_units(kv::ui::DialogFont()) {
  dialog->setFont(kv::ui::DialogFont());
  dialog->setWindowTitle(QString::fromUtf8(caption));
  dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
  m_units.SizeDialog(dialog, cx, cy);
}

QLabel* DialogLayout::Label(const char* text, int x, int y, int cx, int cy) {
  auto* label = new QLabel(QString::fromUtf8(text), m_dialog);
  // Labels taller than 10 units wrap; the 8-unit labels used in the about box stay on one line.
  label->setWordWrap(cy > 10);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_units.Place(label, x, y, cx, cy);
  return label;
}

// A maxLength of zero or less leaves QLineEdit's own limit.
QLineEdit* DialogLayout::Edit(int x, int y, int cx, int cy, int maxLength) {
  auto* edit = new QLineEdit(m_dialog);
  if (maxLength > 0) edit->setMaxLength(maxLength);
  m_units.Place(edit, x, y, cx, cy);
  return edit;
}

QPushButton* DialogLayout::Button(const char* text, int x, int y, int cx, int cy) {
  auto* button = new kv::ui::DialogButton(QString::fromUtf8(text), m_dialog);
  m_units.Place(button, x, y, cx, cy);
  return button;
}

QGroupBox* DialogLayout::Group(const char* text, int x, int y, int cx, int cy) {
  auto* group = new QGroupBox(QString::fromUtf8(text), m_dialog);
  group->setFocusPolicy(Qt::NoFocus);
  m_units.Place(group, x, y, cx, cy);
  // The group box is moved below all its siblings, so controls placed inside its rectangle stay on
  // top, whichever was created first.
  group->lower();
  return group;
}

QComboBox* DialogLayout::DropList(int x, int y, int cx, int cy) {
  auto* combo = new QComboBox(m_dialog);
  // The user can only pick from the listed items, not type a value.
  combo->setEditable(false);
  m_units.Place(combo, x, y, cx, cy);
  return combo;
}

// Every edit is passed through FilterHexInput. setText runs only when filtering changed the text,
// so the textChanged it fires passes through unchanged and stops. The cursor is then put at the
// end.
void AttachHexFilter(QLineEdit* edit) {
  QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString& text) {
    const std::string clean = FilterHexInput(text.toStdString());
    if (QString::fromStdString(clean) != text) edit->setText(QString::fromStdString(clean));
    edit->deselect();
    edit->setCursorPosition(edit->text().size());
  });
}

// This is the default DialogRunner; views hold it in runDialog so another runner can be put in its
// place.
int RunDialog(QDialog& dialog) { return dialog.exec(); }

}  // namespace kv::cardshelf
