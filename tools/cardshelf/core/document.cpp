// The document: new, open, save and close of the one image, and the framework's prompts.
#include "cardshelf/document.h"

#include <cstring>
#include <filesystem>

#include "cardshelf/texts.h"
#include "cardshelf/user_port.h"
#include "platform/regular_file.h"

KV520::CKV520Vfs* theVfs = nullptr;

namespace kv::cardshelf {
namespace {

// The title the framework gives a document: the file name without its folder.
std::string TitleOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// Why the image at `path` could not be opened ("打开文件失败"), read ("文件操作失败") or taken
// as an image ("无效的文件格式"), by the image library's `detail`: the file cannot be opened
// (missing, unreadable, a folder), a read of it fails, it ends before an image does, or its
// content is not an image. Looked at once more after the failed load; empty when the file
// reads well now, or the detail is none of these.
std::string ReadFailure(const std::string& path, KV520::VfsSubError detail) {
  const std::string failure = "cannot read " + path + ": ";
  if (detail == KV520::VFS_SUB_BAD_FORMAT) return failure + "its content is not an image";
  if (detail != KV520::VFS_SUB_OPEN_FAILED && detail != KV520::VFS_SUB_FILE_IO) return {};
  const bool read = detail == KV520::VFS_SUB_FILE_IO;
  const platform::RegularFile file = platform::OpenRegularFile(path);
  if (!file) return failure + file.reason;
  // The load read at most the header before it failed; enough to see a read fail too.
  constexpr size_t kLooked = 4096;
  std::string start;
  if (const int error = platform::ReadToEnd(file.fd.Get(), kLooked, start)) return failure + std::strerror(error);
  if (read && start.size() <= kLooked) {
    return failure + "it ends before an image does (" + std::to_string(start.size()) + " bytes)";
  }
  return {};
}

}  // namespace

CCardshelfDoc::CCardshelfDoc(UserPort& port) : m_port(port) {}

CCardshelfDoc::~CCardshelfDoc() {
  if (m_image) OnCloseDocument();
}

void CCardshelfDoc::Install(std::unique_ptr<KV520::CKV520Vfs> image) {
  // The views let go of the old image before it is deleted.
  if (releasingImage) releasingImage();
  m_image = std::move(image);
  theVfs = m_image.get();
  ++m_serial;
  if (imageReplaced) imageReplaced();
}

void CCardshelfDoc::SetModifiedFlag(bool modified) {
  if (m_modified == modified) return;
  m_modified = modified;
  if (titleChanged) titleChanged();
}

void CCardshelfDoc::SetPathName(const std::string& path) {
  m_pathName = path;
  m_title = path.empty() ? std::string(text::kNewTitle) : TitleOf(path);
  if (titleChanged) titleChanged();
}

bool CCardshelfDoc::OnNewDocument() {
  m_modified = false;
  m_pathName.clear();
  m_title = text::kNewTitle;
  Install(std::make_unique<KV520::CKV520Vfs>(0));
  if (titleChanged) titleChanged();
  return true;
}

bool CCardshelfDoc::OnOpenDocument(const std::string& path) {
  auto image = std::make_unique<KV520::CKV520Vfs>();
  const KV520::VfsResult result = image->Load(path.c_str());
  if (result != KV520::VFS_OK) {
    // The image library's text, then the file and why it cannot be read: in full where an
    // image left half rewritten cannot be opened (the reason, and the journal that keeps its
    // old content and whose it is).
    std::string text = OperationFailedText(text::kOpOpen, image->GetErrorText(result));
    std::string why = image->GetLoadFailure();
    if (why.empty()) why = ReadFailure(path, image->GetSubError());
    if (!why.empty()) text.append("\n\n").append(why);
    m_port.Tell(text);
    return false;
  }
  m_modified = false;
  Install(std::move(image));
  SetPathName(path);
  if (fileUsed) fileUsed(path);
  return true;
}

bool CCardshelfDoc::OnSaveDocument(const std::string& path) {
  if (theVfs == nullptr) return false;
  const KV520::VfsResult result = theVfs->Save(path.c_str());
  if (result != KV520::VFS_OK) {
    // The image library's text, then in full why the save failed and, where the file was
    // left half rewritten, where its old content is kept.
    std::string text = OperationFailedText(text::kOpSave, theVfs->GetErrorText(result));
    if (!theVfs->GetSaveFailure().empty()) text.append("\n\n").append(theVfs->GetSaveFailure());
    m_port.TellFailure(text);
    SetModifiedFlag(true);
    return false;
  }
  SetModifiedFlag(false);
  SetPathName(path);
  if (fileUsed) fileUsed(path);
  return true;
}

void CCardshelfDoc::OnCloseDocument() {
  if (releasingImage) releasingImage();
  theVfs = nullptr;
  m_image.reset();
  ++m_serial;
}

bool CCardshelfDoc::SaveModified() {
  if (!m_modified) return true;
  const std::string name = m_pathName.empty() ? m_title : m_pathName;
  switch (m_port.AskSave(FormatText(text::kSavePrompt, {name}))) {
    case SaveAnswer::Cancel:
      return false;
    case SaveAnswer::No:
      return true;
    case SaveAnswer::Yes:
      return FileSave();
  }
  return false;
}

bool CCardshelfDoc::FileNew() { return SaveModified() && OnNewDocument(); }

bool CCardshelfDoc::FileOpen(const std::string& path) { return SaveModified() && OnOpenDocument(path); }

bool CCardshelfDoc::FileSave() {
  if (m_pathName.empty()) return FileSaveAs();
  return OnSaveDocument(m_pathName);
}

bool CCardshelfDoc::FileSaveAs() {
  const std::optional<std::string> path = m_port.ChooseSavePath(text::kDocumentFilter, m_title, "kvfs");
  return path && OnSaveDocument(*path);
}

}  // namespace kv::cardshelf
