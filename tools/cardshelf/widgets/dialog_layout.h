// Building the program's dialogs from their designed rectangles in dialog units: each
// helper creates a control in template order (which is also the tab order) and places it.
#pragma once

#include <QDialog>
#include <functional>

#include "ui/dialog_units.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kv::cardshelf {

class UserPort;

class DialogLayout {
 public:
  // Gives the dialog its caption, font and fixed client size.
  DialogLayout(QDialog* dialog, const char* caption, int cx, int cy);

  QLabel* Label(const char* text, int x, int y, int cx, int cy);
  QLineEdit* Edit(int x, int y, int cx, int cy, int maxLength = 0);
  // A push button that takes Enter while it has the focus (kv::ui::DialogButton).
  QPushButton* Button(const char* text, int x, int y, int cx, int cy);
  // Group boxes stay behind the controls they surround.
  QGroupBox* Group(const char* text, int x, int y, int cx, int cy);
  QComboBox* DropList(int x, int y, int cx, int cy);
  const kv::ui::DialogUnits& Units() const { return m_units; }

 private:
  QDialog* m_dialog;
  kv::ui::DialogUnits m_units;
};

// Keeps an ID field to hexadecimal digits (FilterHexInput) with the caret at the end.
void AttachHexFilter(QLineEdit* edit);

// How a dialog is run: exec() in the program, a scripted hand in tests.
using DialogRunner = std::function<int(QDialog&)>;
int RunDialog(QDialog& dialog);

}  // namespace kv::cardshelf
