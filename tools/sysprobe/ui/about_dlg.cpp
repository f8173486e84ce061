// The About box: dialog 100.
#include "about_dlg.h"

#include <QLabel>
#include <QPushButton>

#include "ui/dialog_button.h"
#include "ui/dialog_units.h"

namespace kv::sysprobe {

// Lays out the About box in dialog units derived from the dialog font, so the 235 by 55 box, the
// icon, the version label and the OK button scale with it. The icon pixmap is drawn after
// placement, at the size its label was given; OK is the default button and accepts.
CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("关于 Sysprobe"));
  setFont(ui::DialogFont());
  const ui::DialogUnits units(font());
  units.SizeDialog(this, 235, 55);

  auto* icon = new QLabel(this);
  units.Place(icon, 11, 17, 20, 20);
  icon->setPixmap(SysprobeIcon().pixmap(icon->size()));

  auto* text = new QLabel(QStringLiteral("Sysprobe 2.0 版"), this);
  units.Place(text, 40, 10, 119, 8);

  auto* ok = new ui::DialogButton(QStringLiteral("确定"), this);
  units.Place(ok, 178, 7, 50, 14);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace kv::sysprobe
