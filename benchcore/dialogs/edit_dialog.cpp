// CEditDialog and the hex editor's insert commands.
#include "dialogs/edit_dialog.h"

#include <QLineEdit>
#include <QPushButton>

#include "benchcore/agdi.h"
#include "dialogs/message_box.h"
#include "dialogs/setup_logic.h"
#include "dialogs/typed_value.h"
#include "ui/dialog_button.h"
#include "ui/dialog_units.h"
#include "ui/hex_edit.h"

namespace benchcore::dialogs {

// Sizes the dialog and places its controls in dialog units from the dialog font. OK is the default
// button, so Enter runs accept(). Every change to the line goes through OnTextEdited, whether
// typed or set by code.
CEditDialog::CEditDialog(int kind, QWidget* parent) : QDialog(parent), m_kind(kind), m_edit(new QLineEdit(this)) {
  setFont(kv::ui::DialogFont());
  setWindowTitle(QString::fromStdString(TypedValueTitle(kind)));
  const kv::ui::DialogUnits units(font());
  units.SizeDialog(this, 275, 49);
  m_edit->setObjectName("edit5011");
  units.Place(m_edit, 7, 7, 261, 14);
  auto* ok = new kv::ui::DialogButton("OK", this);
  auto* cancel = new kv::ui::DialogButton("Cancel", this);
  units.Place(ok, 164, 28, 50, 14);
  units.Place(cancel, 218, 28, 50, 14);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &CEditDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &CEditDialog::reject);
  connect(m_edit, &QLineEdit::textChanged, this, &CEditDialog::OnTextEdited);
  m_edit->setFocus();
}

// The text is only rewritten when filtering dropped something, and the caret then goes to the end.
// For a float, "1.2.3" becomes "1.2". The setText call fires textChanged again, so this repeats
// until filtering leaves the text unchanged.
void CEditDialog::OnTextEdited(const QString& text) {
  const std::string typed = text.toStdString();
  const std::string kept = FilterTypedText(m_kind, typed);
  if (kept != typed) {
    m_edit->setText(QString::fromStdString(kept));
    m_edit->setCursorPosition(m_edit->text().size());
  }
}

// m_value is cleared first so that a refused OK leaves Value() empty. On a refusal the message box
// shows and the dialog stays open, because QDialog::accept is never reached.
void CEditDialog::accept() {
  m_value.clear();
  std::optional<std::vector<uint8_t>> value = ConvertTypedValue(m_kind, m_edit->text().toStdString());
  if (!value) {
    ShowMessageBox(this, kTypedTextTooLong, kApplicationName, AG_BOX_ICON_STOP);
    return;
  }
  m_value = std::move(*value);
  QDialog::accept();
}

std::optional<std::vector<uint8_t>> RunEditDialog(int kind, QWidget* parent) {
  CEditDialog dialog(kind, parent);
  // A cancelled dialog gives nothing; an accepted one gives the bytes its accept() stored.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Value();
}

void ConnectInsertCommands(kv::ui::CHexEdit* editor) {
  // The dialog is parented on the editor, and the value is inserted only when the entry was
  // accepted.
  QObject::connect(editor, &kv::ui::CHexEdit::insertValueRequested, editor, [editor](int kind) {
    if (std::optional<std::vector<uint8_t>> value = RunEditDialog(kind, editor)) editor->InsertValue(*value);
  });
}

}  // namespace benchcore::dialogs
