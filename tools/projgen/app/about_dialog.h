// The About box of Projgen.
#pragma once

#include <QDialog>

namespace kv::projgen {

class CAboutDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace kv::projgen
