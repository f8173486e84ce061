// The .kvfs image archive: a 16-byte header and the root folder's record, which holds the
// records of its whole subtree. Integers are little-endian.
//
//   header:  card type | folder count | file count | data size        (4 bytes each)
//   folder:  ID (2) | 0xFF | free (4) | record length (4) | child count (4) |
//            user PIN (8) | developer PIN (24) | child records, newest first
//   file:    ID (2) | type (1) | size (4) | data
//
// save writes a temporary file beside the target, flushes it and renames it over the
// target (or rewrites another user's shared file in place under a journal), so a failed
// save never harms the old file. load treats the file as untrusted:
// every malformed archive throws archive_format_exception.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "platform/atomic_file.h"
#include "vfs/file_ptr.h"
#include "vfs/folder_header.h"

namespace KV520 {

// The desktop's MIME type of .kvfs files: the image manager registers itself for it, and
// the debug driver looks up the program registered for it.
inline constexpr const char* kKvfsMimeType = "application/x-kvvfs-document";

}  // namespace KV520

namespace KV520::VfsArchive {

constexpr uint32_t kHeaderSize = 16;
constexpr uint32_t kFileRecordHeadSize = 7;
// Folder record head without the PINs.
constexpr uint32_t kFolderRecordFixedSize = 15;
constexpr uint8_t kFolderMarker = 0xFF;

// Thrown for every malformed archive; carries nothing.
class archive_format_exception : public std::exception {};

// An image of any card type is at most about 64 KiB. A file far larger in the place an
// image is saved to is not copied aside for a rewrite in place (platform/atomic_file.h):
// the save is refused.
constexpr uint64_t kLargestFileReplaced = uint64_t{1} << 20;

// Throws File_Ptr::FILE_EXCEPTION, with the reason in words in `failure` when given.
// `readFrom`: the file the tree was loaded from, for a save back to its path; the save
// then goes into that file only (platform/atomic_file.h, SaveOptions::readFrom). `saved`
// receives the file that holds the archive after a save.
void save(const char* fileName, const CFolderHeader& root, int cardType, std::string* failure = nullptr,
          const std::optional<kv::platform::FileIdentity>& readFrom = std::nullopt,
          std::optional<kv::platform::FileIdentity>* saved = nullptr);

// On success `root` and `cardType` receive the archive's tree and card type, and
// `identity`, when given, the file they were read from. The file's settled content is read
// (platform/atomic_file.h, ReadSettled): where a rewrite of it in place was interrupted half
// way, the old content its journal keeps; where that cannot be told now, or the file is not
// a regular file (and is then never opened), FILE_OPEN_ERROR is thrown with the reason in
// words in `failure` when given. Throws File_Ptr::FILE_EXCEPTION
// or archive_format_exception and then leaves them untouched.
void load(const char* fileName, std::unique_ptr<CFolderHeader>& root, int& cardType, std::string* failure = nullptr,
          std::optional<kv::platform::FileIdentity>* identity = nullptr);

}  // namespace KV520::VfsArchive
