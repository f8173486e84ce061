// Writing an image tree as a .kvfs archive.
#include <cstdint>

#include "vfs/card_type.h"
#include "vfs/file_header.h"
#include "vfs/vfs_archive.h"
#include "vfs/file_ptr.h"
#include "archive_bytes.h"
#include "platform/atomic_file.h"

namespace KV520::VfsArchive {
namespace {

// Appends a PIN in exactly the card type's length.
void AppendPin(ScopedBuffer& out, const ScopedBuffer& pin, uint32_t length) {
  const size_t at = out.size();
  out.resize(at + length, 0);
  for (uint32_t i = 0; i < length && i < pin.size(); ++i) out[at + i] = pin[i];
}

void AppendFile(ScopedBuffer& out, const CFileHeader& file) {
  AppendLe16(out, file.GetId());
  out.push_back(file.GetType());
  AppendLe32(out, file.GetSize());
  out.insert(out.end(), file.GetData(), file.GetData() + file.GetSize());
}

void AppendFolder(ScopedBuffer& out, const CFolderHeader& folder, int cardType) {
  const size_t start = out.size();
  AppendLe16(out, folder.GetId());
  out.push_back(kFolderMarker);
  AppendLe32(out, folder.GetFreeSize());
  AppendLe32(out, 0);  // record length, filled in below
  AppendLe32(out, 0);  // child count, filled in below
  ScopedBuffer pin(folder.GetUserPinLength());
  folder.GetUserPin(pin.data());
  AppendPin(out, pin, CardUserPinLength(cardType));
  pin.assign(folder.GetDevPinLength(), 0);
  folder.GetDevPin(pin.data());
  AppendPin(out, pin, CardDevPinLength(cardType));

  uint32_t children = 0;
  for (const CUnknownHeader* child = folder.GetFirstChild(); child != nullptr; child = child->GetNext()) {
    if (child->IsFolder()) {
      AppendFolder(out, static_cast<const CFolderHeader&>(*child), cardType);
    } else {
      AppendFile(out, static_cast<const CFileHeader&>(*child));
    }
    ++children;
  }
  PutLe32(out.data() + start + 7, static_cast<uint32_t>(out.size() - start));
  PutLe32(out.data() + start + 11, children);
}

}  // namespace

void save(const char* fileName, const CFolderHeader& root, int cardType, std::string* failure,
          const std::optional<kv::platform::FileIdentity>& readFrom,
          std::optional<kv::platform::FileIdentity>* saved) {
  const CFolderStatistics statistics = root.GetStatistics(cardType);
  ScopedBuffer archive;
  AppendLe32(archive, static_cast<uint32_t>(cardType));
  AppendLe32(archive, statistics.GetFolderCount());
  AppendLe32(archive, statistics.GetFileCount());
  AppendLe32(archive, statistics.GetDataSize());
  AppendFolder(archive, root, cardType);
  // Whatever fails, the old file stays whole and no temporary file is left. The archive
  // holds every folder's PINs in the clear: a new image is its owner's alone, no copy is
  // readable by others on the way to replacing an existing one (which keeps its mode), and
  // another user's file gets it only when it is the file the image was loaded from.
  if (fileName == nullptr) throw File_Ptr::FILE_OPEN_ERROR;
  kv::platform::SaveOptions options;
  options.content = kv::platform::SavedContent::Secret;
  options.newFileMode = 0600;
  options.largestOldContent = kLargestFileReplaced;
  options.readFrom = readFrom;
  const auto written = kv::platform::SaveFile(
      fileName, std::string_view(reinterpret_cast<const char*>(archive.data()), archive.size()), options);
  if (!written && failure != nullptr) *failure = written.Message(fileName);
  if (written.failure == kv::platform::AtomicWriteResult::Failure::Open) throw File_Ptr::FILE_OPEN_ERROR;
  if (!written) throw File_Ptr::FILE_WRITE_ERROR;
  if (saved != nullptr) *saved = written.saved;
}

}  // namespace KV520::VfsArchive
