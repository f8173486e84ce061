// CAboutDlg: the About box, icon, version text and OK.
#pragma once

#include <QDialog>

namespace kv::sysprobe {

class CAboutDlg : public QDialog {
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};

// The program's icon (icon 128): a token with a magnifying glass.
QIcon SysprobeIcon();

}  // namespace kv::sysprobe
