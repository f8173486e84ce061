// CEditDialog ("Instant Edit"): one line for a typed value, filtered while it is typed,
// converted into bytes on OK; and the hex editor's insert commands that use it.
#pragma once

#include <QDialog>
#include <cstdint>
#include <optional>
#include <vector>

class QLineEdit;

namespace kv::ui {
class CHexEdit;
}

namespace benchcore::dialogs {

class CEditDialog : public QDialog {
  Q_OBJECT

 public:
  explicit CEditDialog(int kind, QWidget* parent = nullptr);

  QLineEdit* Edit() const { return m_edit; }
  // The bytes OK produced (empty before OK).
  const std::vector<uint8_t>& Value() const { return m_value; }

 public slots:
  void accept() override;

 private:
  void OnTextEdited(const QString& text);

  int m_kind;
  QLineEdit* m_edit;
  std::vector<uint8_t> m_value;
};

// The bytes typed for a value of `kind`, or nothing when the entry was cancelled.
std::optional<std::vector<uint8_t>> RunEditDialog(int kind, QWidget* parent);

// Gives Benchcore's hex editor its insert commands: each asks for the value of its kind
// and writes it at the selection or the caret.
void ConnectInsertCommands(kv::ui::CHexEdit* editor);

}  // namespace benchcore::dialogs
