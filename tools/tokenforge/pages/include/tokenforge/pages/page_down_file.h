// CPageDownFile: page 1 of the main window, which downloads one PC file into one file of
// the inserted token.
#pragma once

#include <QString>
#include <functional>

#include "tokenforge/pages/down_file_logic.h"
#include "tokenforge/pages/token_page.h"

class QProgressBar;

namespace kv::tokenforge {

class CPageDownFile : public CTokenPage {
  Q_OBJECT

 public:
  explicit CPageDownFile(QWidget* parent, const DeviceApi& api = RealDevice());

  // The open-file dialog of the browse button (an empty path: cancelled).
  void SetFileChooser(std::function<QString()> chooser) { chooser_ = std::move(chooser); }

  void OnDownload();
  void OnBrowse();

 private:
  // The controls into the fields; false (after the range message) when the size is refused.
  bool TakeFields();
  void ShowFields();

  const DeviceApi& api_;
  DevPinPrompt prompt_;
  std::function<QString()> chooser_;
  DownFileFields fields_;
  QLineEdit* pcPath_;
  QLineEdit* tokenPath_;
  QLineEdit* id_;
  QLineEdit* size_;
  QComboBox* type_;
  QCheckBox* overwrite_;
  QProgressBar* progress_;
};

}  // namespace kv::tokenforge
