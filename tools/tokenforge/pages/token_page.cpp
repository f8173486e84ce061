// The pages' common frame.
#include "tokenforge/pages/token_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "tokenforge/messages.h"
#include "tokenforge/pages/id_text.h"
#include "ui/dialog_button.h"

namespace kv::tokenforge {

// units_ is built from the dialog font, and the page is sized from kPageWidth and kPageHeight in
// the units of that font, as every control placed later is.
CTokenPage::CTokenPage(QWidget* parent) : QWidget(parent), units_(ui::DialogFont()) {
  setFont(ui::DialogFont());
  units_.SizeDialog(this, kPageWidth, kPageHeight);
}

// Empty text shows nothing, so a result without a message passes silently. When a handler is set,
// it replaces the message box entirely.
void CTokenPage::ShowMessage(const std::string& text) {
  if (text.empty()) return;
  const QString message = QString::fromStdString(text);
  if (messageHandler_) {
    messageHandler_(message);
    return;
  }
  ShowTokenforgeMessage(this, message);
}

// A failure takes precedence over the message; its text is built from the operation name and the
// code.
void CTokenPage::ShowResult(const ActionResult& result) {
  if (result.failure)
    ShowMessage(OperationFailedText(QString::fromStdString(result.failure->operation), result.failure->code).toStdString());
  else
    ShowMessage(result.message);
}

// The button is remembered so that showEvent and the Enter key can use it.
void CTokenPage::SetDefaultButton(QPushButton* button) {
  defaultButton_ = button;
  button->setDefault(true);
}

QLabel* CTokenPage::AddLabel(const char* text, int x, int y, int cx, int cy) {
  auto* label = new QLabel(QString::fromUtf8(text), this);
  // Word wrap is turned on only for labels taller than 10 units, that is, labels of more than one
  // line.
  label->setWordWrap(cy > 10);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  units_.Place(label, x, y, cx, cy);
  return label;
}

QLineEdit* CTokenPage::AddEdit(int x, int y, int cx, int cy, const char* name) {
  auto* edit = new QLineEdit(this);
  edit->setObjectName(QString::fromUtf8(name));
  units_.Place(edit, x, y, cx, cy);
  return edit;
}

QLineEdit* CTokenPage::AddPasswordEdit(int x, int y, int cx, int cy, const char* name) {
  QLineEdit* edit = AddEdit(x, y, cx, cy, name);
  edit->setEchoMode(QLineEdit::Password);
  return edit;
}

QPushButton* CTokenPage::AddButton(const char* text, int x, int y, int cx, int cy, const char* name) {
  auto* button = new ui::DialogButton(QString::fromUtf8(text), this);
  button->setObjectName(QString::fromUtf8(name));
  units_.Place(button, x, y, cx, cy);
  return button;
}

QGroupBox* CTokenPage::AddGroup(const char* title, int x, int y, int cx, int cy) {
  auto* group = new QGroupBox(QString::fromUtf8(title), this);
  units_.Place(group, x, y, cx, cy);
  group->lower();  // behind the controls placed over it
  return group;
}

QComboBox* CTokenPage::AddDropList(int x, int y, int cx, int cy, const char* name) {
  auto* list = new QComboBox(this);
  list->setObjectName(QString::fromUtf8(name));
  units_.Place(list, x, y, cx, cy);
  return list;
}

QCheckBox* CTokenPage::AddCheckBox(const char* text, int x, int y, int cx, int cy, const char* name) {
  auto* box = new QCheckBox(QString::fromUtf8(text), this);
  box->setObjectName(QString::fromUtf8(name));
  units_.Place(box, x, y, cx, cy);
  return box;
}

// After rewriting the text, ShowEdited puts the cursor at its end and gives the edit the focus.
void CTokenPage::ShowEdited(QLineEdit* edit, const std::string& text) {
  const QString shown = QString::fromStdString(text);
  edit->setText(shown);
  edit->setCursorPosition(static_cast<int>(shown.size()));
  edit->setFocus();
}

// An ID that is not a path is cut to 4 characters before FilterIdEdit runs. FilterIdEdit is called
// first in the expression so that it always runs. The edit is rewritten only if something changed,
// so ordinary typing keeps the cursor where it is.
void CTokenPage::FilterIdEditor(QLineEdit* edit, bool isPath) {
  std::string text = edit->text().toStdString();
  bool changed = false;
  if (!isPath && text.size() > 4) {
    text.resize(4);
    changed = true;
  }
  changed = FilterIdEdit(text, isPath) || changed;
  if (changed) ShowEdited(edit, text);
}

void CTokenPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The remembered button is made the default again each time the page is shown.
  if (defaultButton_ != nullptr) defaultButton_->setDefault(true);
}

// Enter is consumed even when there is no default button or it is disabled. Escape is accepted and
// dropped here, whereas QWidget's handler would ignore it and pass it on to the parent.
void CTokenPage::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // A push button with the focus has taken Enter itself (ui::DialogButton); from the
      // page's other controls Enter presses its default button.
      if (defaultButton_ != nullptr && defaultButton_->isEnabled()) defaultButton_->click();
      return;
    case Qt::Key_Escape:
      return;  // the pages' Cancel command does nothing
    default:
      QWidget::keyPressEvent(event);
  }
}

}  // namespace kv::tokenforge
