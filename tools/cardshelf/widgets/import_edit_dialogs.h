// The import, edit and hardware-information dialogs.
#pragma once

#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace KV520 {
class CKV520Vfs;
}
namespace kv::ui {
class CHexEdit;
}

namespace kv::cardshelf {

class UserPort;

class CImportFileDialog : public QDialog {
  Q_OBJECT
 public:
  CImportFileDialog(UserPort& port, QWidget* parent = nullptr);
  void SetFreeBytes(uint32_t freeBytes) { m_freeBytes = freeBytes; }
  std::string GetFileName() const { return m_fileName; }
  uint16_t GetFileId() const { return m_fileId; }
  uint32_t GetFileType() const;
  uint32_t GetSize() const { return m_size; }

  void OnBrowse();

  QLineEdit* nameEdit = nullptr;
  QPushButton* browseButton = nullptr;
  QLineEdit* idEdit = nullptr;
  QLineEdit* sizeEdit = nullptr;
  QPushButton* okButton = nullptr;
  QComboBox* typeList = nullptr;

 private:
  void OnOK();

  UserPort& m_port;
  std::string m_fileName;
  uint32_t m_size = 0;
  uint16_t m_fileId = 0;
  uint32_t m_freeBytes = 0;
  int m_typeIndex = 0;
};

class CEditFileDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr uint32_t kBufferSize = 1048576;

  CEditFileDialog(UserPort& port, QWidget* parent = nullptr);
  // Copies at most the buffer's size of bytes of a file of that image file type (which
  // decides how an export writes them); called before running.
  void SetFileData(const uint8_t* bytes, uint32_t length, uint8_t type = 0);
  // The length's worth of bytes, as of OK.
  std::vector<uint8_t> GetFileData() const;

  void OnImport();
  void OnExport();

  kv::ui::CHexEdit* editor = nullptr;
  QPushButton* okButton = nullptr;
  QPushButton* exportButton = nullptr;
  QPushButton* importButton = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void OnOK();

  UserPort& m_port;
  uint8_t m_type = 0;
  std::vector<uint8_t> m_buffer;
  uint32_t m_length = 64;
};

// Shows and changes the image's hardware serial number and customer number (debugging
// values that the archive does not keep).
class CHardInforDialog : public QDialog {
  Q_OBJECT
 public:
  CHardInforDialog(KV520::CKV520Vfs& vfs, QWidget* parent = nullptr);

  QLineEdit* serialEdit = nullptr;
  QLineEdit* customerEdit = nullptr;
  QPushButton* okButton = nullptr;

 private:
  void OnOK();

  KV520::CKV520Vfs& m_vfs;
};

class CAboutDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace kv::cardshelf
