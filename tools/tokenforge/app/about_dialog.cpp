// The about box: the program's icon, name and version, and OK.
#include "about_dialog.h"

#include <QLabel>
#include <QPushButton>

#include "tokenforge_icons.h"
#include "ui/dialog_button.h"
#include "ui/dialog_units.h"

namespace kv::tokenforge {

// Sizes and positions are in dialog units measured from the dialog font, and setting that same
// font on the dialog keeps the layout consistent with those units.
CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  const ui::DialogUnits du(ui::DialogFont());
  setFont(ui::DialogFont());
  setWindowTitle(QStringLiteral("关于 KV520加密锁设置工具"));
  du.SizeDialog(this, 235, 55);
  auto* icon = new QLabel(this);
  icon->setPixmap(TokenforgeIcon(TokenforgeIconId::Main).pixmap(32, 32));
  du.Place(icon, 11, 17, 20, 20);
  auto* name = new QLabel(QStringLiteral("KV520加密锁设置工具 V2.0 版"), this);
  du.Place(name, 40, 10, 119, 8);
  auto* ok = new ui::DialogButton(QStringLiteral("确定"), this);
  // As the default button, OK is also pressed by Enter; either way the dialog is accepted.
  ok->setDefault(true);
  du.Place(ok, 178, 7, 50, 14);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace kv::tokenforge
