// CPageRsaKey: page 4 of the main window, which has the inserted token generate an RSA key
// pair into two new files and optionally saves the key files on the PC.
#pragma once

#include <QString>
#include <functional>

#include "tokenforge/pages/rsa_key_logic.h"
#include "tokenforge/pages/token_page.h"

namespace kv::tokenforge {

class CPageRsaKey : public CTokenPage {
  Q_OBJECT

 public:
  explicit CPageRsaKey(QWidget* parent, const DeviceApi& api = RealDevice());

  // The save-file dialog of the browse buttons: (default suffix, filter) -> path, empty
  // when cancelled.
  using FileChooser = std::function<QString(const QString& suffix, const QString& filter)>;
  void SetFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }

  void OnCreate();
  void OnBrowsePublic();
  void OnBrowsePrivate();

 private:
  void TakeFields();
  void ShowFields();
  void Browse(QLineEdit* edit, const char* suffix, const char* filter);

  const DeviceApi& api_;
  DevPinPrompt prompt_;
  FileChooser chooser_;
  RsaKeyFields fields_;
  QLineEdit* publicPath_;
  QLineEdit* privatePath_;
  QLineEdit* tokenPath_;
  QLineEdit* publicId_;
  QLineEdit* privateId_;
  QComboBox* size_;
  QComboBox* exponent_;
};

}  // namespace kv::tokenforge
