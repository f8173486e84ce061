// The About box: icon, version text and OK, laid out in dialog units.
#include "about_dialog.h"

#include <QLabel>
#include <QPushButton>

#include "projgen_icon.h"
#include "ui/dialog_button.h"
#include "ui/dialog_units.h"

namespace kv::projgen {

// Builds Projgen's modal About box: an icon, a version line and a default OK button that accepts
// the dialog, each placed in dialog units derived from the dialog font.
CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("关于 Projgen");
  setFont(kv::ui::DialogFont());
  // The units are measured from font(), so the font must be set first or every position and size
  // would be scaled from the default font.
  const kv::ui::DialogUnits units(font());
  units.SizeDialog(this, 170, 50);

  auto* icon = new QLabel(this);
  icon->setPixmap(ProjgenIcon().pixmap(32, 32));
  units.Place(icon, 11, 10, 20, 20);
  auto* text = new QLabel("Projgen 2.0 版", this);
  units.Place(text, 40, 14, 119, 8);
  auto* ok = new ui::DialogButton("确定", this);
  ok->setDefault(true);
  units.Place(ok, 113, 29, 50, 14);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace kv::projgen
