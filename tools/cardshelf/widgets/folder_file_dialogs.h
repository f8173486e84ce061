// The new-folder, new-file and PIN dialogs.
#pragma once

#include <QDialog>
#include <cstdint>
#include <string>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace kv::cardshelf {

class UserPort;

// A folder's PIN lengths in bytes (GBK: a Chinese character takes two).
inline constexpr int kDevPinLength = 24;
inline constexpr int kUserPinLength = 8;

class CNewFolderDialog : public QDialog {
  Q_OBJECT
 public:
  CNewFolderDialog(UserPort& port, QWidget* parent = nullptr);
  void SetFreeBytes(uint32_t freeBytes) { m_freeBytes = freeBytes; }
  uint16_t GetFolderId() const { return m_folderId; }
  uint32_t GetSize() const { return m_size; }
  std::string GetDevPin() const { return m_devPin; }
  std::string GetUserPin() const { return m_userPin; }

  QLineEdit* idEdit = nullptr;
  QLineEdit* sizeEdit = nullptr;
  QLineEdit* devPinEdit = nullptr;
  QLineEdit* userPinEdit = nullptr;
  QPushButton* okButton = nullptr;

 private:
  void OnOK();

  UserPort& m_port;
  std::string m_userPin = "40961375";
  std::string m_devPin = "409613754096137540961375";
  uint32_t m_size = 10240;
  uint16_t m_folderId = 0;
  uint32_t m_freeBytes = 0;
};

class CNewFileDialog : public QDialog {
  Q_OBJECT
 public:
  CNewFileDialog(UserPort& port, QWidget* parent = nullptr);
  void SetFreeBytes(uint32_t freeBytes) { m_freeBytes = freeBytes; }
  uint16_t GetFileId() const { return m_fileId; }
  uint32_t GetFileType() const;
  uint32_t GetSize() const { return m_size; }

  QLineEdit* idEdit = nullptr;
  QLineEdit* sizeEdit = nullptr;
  QComboBox* typeList = nullptr;
  QPushButton* okButton = nullptr;

 private:
  void OnOK();

  UserPort& m_port;
  uint32_t m_size = 1024;
  uint16_t m_fileId = 0;
  uint32_t m_freeBytes = 0;
  int m_typeIndex = 0;
};

class CModifyPasswordDialog : public QDialog {
  Q_OBJECT
 public:
  explicit CModifyPasswordDialog(QWidget* parent = nullptr);
  void SetDevPin(const std::string& pin);
  void SetUserPin(const std::string& pin);
  void SetRootFlag(bool root);
  std::string GetDevPin() const;
  std::string GetUserPin() const;

  QLineEdit* devPinEdit = nullptr;
  QLineEdit* userPinEdit = nullptr;
  QPushButton* okButton = nullptr;
};

class DialogLayout;

// The destination part that the new-file and import dialogs share, from the ID edit on in
// template order: ID and size edits, the two buttons, the group boxes with their labels,
// the note and the type drop-down with its five items (the first selected). `top` is the
// destination group's top in dialog units.
struct FileDestinationControls {
  QLineEdit* idEdit;
  QLineEdit* sizeEdit;
  QPushButton* okButton;
  QPushButton* cancelButton;
  QComboBox* typeList;
};
FileDestinationControls AddFileDestination(DialogLayout& layout, int top, const char* note, int noteHeight);

}  // namespace kv::cardshelf
