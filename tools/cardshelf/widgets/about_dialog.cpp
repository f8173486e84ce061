// The about box.
#include <QLabel>
#include <QPushButton>

#include "dialog_layout.h"
#include "icons.h"
#include "import_edit_dialogs.h"

namespace kv::cardshelf {

// All positions and sizes are in DialogLayout units, which the layout converts to pixels from the
// dialog font.
CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  DialogLayout layout(this, "关于　KV520虚拟文件系统管理器", 235, 55);
  auto* icon = new QLabel(this);
  icon->setPixmap(IconPixmap(IconId::Program, 32));
  layout.Units().Place(icon, 11, 14, 21, 20);
  layout.Label("KV520虚拟文件系统管理器 v2.0 版", 40, 10, 130, 8);
  layout.Label("KV520 开发工具包，Linux 版", 40, 25, 130, 8);
  auto* ok = layout.Button("确定", 178, 7, 50, 14);
  // As the default button, OK is also triggered by Enter.
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace kv::cardshelf
