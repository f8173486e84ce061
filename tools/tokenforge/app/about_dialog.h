// The about box (dialog 100).
#pragma once

#include <QDialog>

namespace kv::tokenforge {

class CAboutDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace kv::tokenforge
