// The document of Cardshelf: the one image it edits, reached by every window through the
// process-wide pointer theVfs, with the framework's part of new, open, save and close
// (title, path name, modified mark, save prompt).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "vfs/kv520_vfs.h"

// The image the document holds; null before the first New and after Close.
extern KV520::CKV520Vfs* theVfs;

namespace kv::cardshelf {

class UserPort;

class CCardshelfDoc {
 public:
  // Called when the image behind theVfs is about to go (replaced or closed): the views
  // drop every pointer into it. Then, after a new image is in place, `imageReplaced`.
  std::function<void()> releasingImage;
  std::function<void()> imageReplaced;
  // Called when the title or the modified mark changes.
  std::function<void()> titleChanged;

  explicit CCardshelfDoc(UserPort& port);
  ~CCardshelfDoc();
  CCardshelfDoc(const CCardshelfDoc&) = delete;
  CCardshelfDoc& operator=(const CCardshelfDoc&) = delete;

  // The document operations. New and Open start the image at the root path "\".
  bool OnNewDocument();
  // A failed open shows "打开文件操作失败, 错误信息：...!" and keeps the old image, path,
  // title and modified mark.
  bool OnOpenDocument(const std::string& path);
  // Writes the archive atomically; a failure keeps the old file and the modified mark and
  // says why.
  bool OnSaveDocument(const std::string& path);
  void OnCloseDocument();

  // The framework's commands: New and Open ask to save a modified document first.
  bool FileNew();
  bool FileOpen(const std::string& path);
  bool FileSave();
  bool FileSaveAs();
  // The save prompt; true when the caller may go on (saved, not wanted, or unmodified).
  bool SaveModified();

  bool IsModified() const { return m_modified; }
  void SetModifiedFlag(bool modified = true);
  const std::string& GetTitle() const { return m_title; }
  const std::string& GetPathName() const { return m_pathName; }
  // Counts the images this document has held: the clipboard's guard against an image
  // that was replaced since its entries were copied.
  uint64_t ImageSerial() const { return m_serial; }
  // The files opened or saved, for the recent-file list.
  std::function<void(const std::string&)> fileUsed;

 private:
  void Install(std::unique_ptr<KV520::CKV520Vfs> image);
  void SetPathName(const std::string& path);

  UserPort& m_port;
  std::unique_ptr<KV520::CKV520Vfs> m_image;
  std::string m_title;
  std::string m_pathName;
  bool m_modified = false;
  uint64_t m_serial = 0;
};

}  // namespace kv::cardshelf
