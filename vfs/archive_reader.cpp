// Reading a .kvfs archive into a new image tree. The file is untrusted: every field is
// checked before it is used, every record must lie inside the body the header announces,
// and the space of what was read is added up as it is read, so a malformed archive is
// refused before it can cost much memory or deep recursion (the space of each folder
// bounds the nesting by the card's capacity).
#include <fcntl.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <unordered_set>

#include "vfs/card_type.h"
#include "vfs/file_header.h"
#include "vfs/vfs_archive.h"
#include "archive_bytes.h"
#include "tree_edit.h"
#include "platform/atomic_file.h"
#include "platform/regular_file.h"

namespace KV520::VfsArchive {
namespace {

[[noreturn]] void Malformed() { throw archive_format_exception(); }

class RecordParser {
 public:
  RecordParser(const ScopedBuffer& body, int cardType)
      : m_body(body),
        m_cardType(cardType),
        m_folderRecordSize(kFolderRecordFixedSize + CardUserPinLength(cardType) + CardDevPinLength(cardType)),
        m_capacity(CardCapacity(cardType)) {}

  std::unique_ptr<CFolderHeader> ParseRoot() {
    if (m_body.size() < m_folderRecordSize) Malformed();
    std::unique_ptr<CFolderHeader> root = MakeFolder(0);
    ParseChildren(*root, 0);
    return root;
  }

 private:
  // A folder from the fixed part of the record at `at` (which lies inside the body).
  std::unique_ptr<CFolderHeader> MakeFolder(uint64_t at) {
    const uint8_t* record = m_body.data() + at;
    const uint8_t* userPin = record + kFolderRecordFixedSize;
    const uint8_t* devPin = userPin + CardUserPinLength(m_cardType);
    auto folder = std::make_unique<CFolderHeader>(GetLe16(record), GetLe32(record + 3), userPin, devPin, m_cardType);
    Allocate(uint64_t{folder->GetFreeSize()} + CardFolderHeaderSize(m_cardType));
    return folder;
  }

  // Space of what was read so far. Sums only grow, so passing the capacity now means the
  // total can never come out equal to it.
  void Allocate(uint64_t bytes) {
    m_allocated += bytes;
    if (m_allocated > m_capacity) Malformed();
  }

  void ParseChildren(CFolderHeader& folder, uint64_t start) {
    const uint8_t* record = m_body.data() + start;
    const uint32_t recordLength = GetLe32(record + 7);
    const uint32_t childCount = GetLe32(record + 11);
    if (recordLength < m_folderRecordSize) Malformed();
    if (start + recordLength > m_body.size()) Malformed();

    std::unordered_set<uint16_t> seen;
    uint64_t running = m_folderRecordSize;
    EntryLink* tail = &TreeEdit::FirstChildLink(folder);
    for (uint32_t i = 0; i < childCount; ++i) {
      // Every child record lies inside this folder's record, which lies inside the body.
      if (running + 3 > recordLength) Malformed();
      const uint64_t at = start + running;
      const uint8_t* child = m_body.data() + at;
      const uint16_t id = GetLe16(child);
      if (!seen.insert(id).second) Malformed();
      if (child[2] == kFolderMarker) {
        if (running + m_folderRecordSize > recordLength) Malformed();
        std::unique_ptr<CFolderHeader> sub = MakeFolder(at);
        CFolderHeader& subFolder = *sub;
        *tail = std::move(sub);
        tail = &TreeEdit::NextLink(subFolder);
        ParseChildren(subFolder, at);
        running += GetLe32(child + 7);
      } else {
        const uint8_t type = child[2];
        if (!CardIsValidFileType(m_cardType, type)) Malformed();
        if (running + kFileRecordHeadSize > recordLength) Malformed();
        const uint32_t size = GetLe32(child + 3);
        running += kFileRecordHeadSize + uint64_t{size};
        if (running > recordLength) Malformed();
        Allocate(uint64_t{size} + CardFileHeaderSize(m_cardType));
        auto file = std::make_unique<CFileHeader>(id, type, size);
        if (size != 0) std::memcpy(file->GetData(), child + kFileRecordHeadSize, size);
        CFileHeader& made = *file;
        *tail = std::move(file);
        tail = &TreeEdit::NextLink(made);
      }
      if (running > recordLength) Malformed();
    }
    if (running != recordLength) Malformed();
  }

  const ScopedBuffer& m_body;
  int m_cardType;
  uint32_t m_folderRecordSize;
  uint64_t m_capacity;
  uint64_t m_allocated = 0;
};

// One read of the archive's content (the file's settled content) into a tree and its card
// type; `identity`, when given, receives the file read.
struct Loaded {
  std::unique_ptr<CFolderHeader> root;
  int cardType = 0;
  std::optional<kv::platform::FileIdentity> identity;
};

Loaded LoadOnce(const kv::platform::SettledContent& content, bool withIdentity) {
  File_Ptr file(kv::platform::ReadingStream(content.fd, content.start, content.length));
  uint8_t header[kHeaderSize];
  file.read(header, sizeof header, 1);

  const auto type = static_cast<int32_t>(GetLe32(header));
  const uint64_t folders = GetLe32(header + 4);
  const uint64_t files = GetLe32(header + 8);
  const uint64_t data = GetLe32(header + 12);
  if (!CardIsArchiveType(type)) Malformed();
  const uint64_t capacity = CardCapacity(type);
  const uint64_t folderHeader = CardFolderHeaderSize(type);
  const uint64_t fileHeader = CardFileHeaderSize(type);
  if (data >= capacity) Malformed();
  if (folders > (capacity - data) / folderHeader) Malformed();
  if (files > (capacity - data - folderHeader * folders) / fileHeader) Malformed();

  // The checks above keep the body well below the card's capacity.
  const uint64_t folderRecord = kFolderRecordFixedSize + CardUserPinLength(type) + CardDevPinLength(type);
  const uint64_t bodySize = folderRecord * folders + kFileRecordHeadSize * files + data;
  file.seek(0, SEEK_END);
  if (static_cast<uint64_t>(file.tell()) < kHeaderSize + bodySize) Malformed();
  file.seek(kHeaderSize, SEEK_SET);
  ScopedBuffer body(bodySize);
  if (bodySize != 0) file.read(body.data(), body.size(), 1);

  Loaded loaded;
  loaded.root = RecordParser(body, type).ParseRoot();
  if (loaded.root->GetStatistics(type).GetTotalSize() != capacity) Malformed();
  loaded.cardType = type;
  if (withIdentity && !(loaded.identity = kv::platform::IdentityOf(content.file))) throw File_Ptr::FILE_READ_ERROR;
  return loaded;
}

}  // namespace

void load(const char* fileName, std::unique_ptr<CFolderHeader>& root, int& cardType, std::string* failure,
          std::optional<kv::platform::FileIdentity>* identity) {
  if (fileName == nullptr) throw File_Ptr::FILE_OPEN_ERROR;
  // The file's settled content: where a rewrite in place that was interrupted left it half
  // new, the old content its journal keeps. A read that a save ran through is read again,
  // so that no half-rewritten image is ever taken.
  Loaded loaded;
  std::exception_ptr failed;
  using Failure = kv::platform::AtomicWriteResult::Failure;
  const kv::platform::AtomicWriteResult read =
      kv::platform::ReadSettled(AT_FDCWD, fileName, [&](const kv::platform::SettledContent& content) {
        failed = nullptr;
        try {
          loaded = LoadOnce(content, identity != nullptr);
        } catch (...) {
          failed = std::current_exception();
        }
      });
  if (!read) {
    // What "打开文件失败" does not explain: not a regular file, or a content that cannot be
    // told now.
    if (failure != nullptr && read.failure != Failure::Open) *failure = read.Message(fileName);
    if (failure != nullptr && read.failure == Failure::Open && (read.error == EINVAL || read.error == EAGAIN))
      *failure = std::string("cannot read ") + fileName + ": " + read.reason;
    throw File_Ptr::FILE_OPEN_ERROR;
  }
  if (failed) std::rethrow_exception(failed);
  root = std::move(loaded.root);
  cardType = loaded.cardType;
  if (identity != nullptr) *identity = loaded.identity;
}

}  // namespace KV520::VfsArchive
