// The file version note of libkv520_32.so (layout in kv520_32_version_note.h). Built into
// the shared library only; nothing refers to it, it is read from the file.
#include <cstdint>

#include "kv520_32_version_note.h"

namespace {

struct FileVersionNote {
  uint32_t nameSize;
  uint32_t descriptorSize;
  uint32_t type;
  char name[8];  // "KV520" and its zero, padded to 4 bytes
  uint32_t versionMs;
  uint32_t versionLs;
};
static_assert(sizeof(FileVersionNote) == 12 + 8 + KV520_NOTE_DESCRIPTOR_SIZE);

[[gnu::section(KV520_NOTE_SECTION), gnu::used, gnu::aligned(4)]]
const FileVersionNote kFileVersionNote = {
    sizeof KV520_NOTE_OWNER,
    KV520_NOTE_DESCRIPTOR_SIZE,
    KV520_NOTE_FILE_VERSION,
    KV520_NOTE_OWNER,
    uint32_t{KV_VERSION_MAJOR} << 16 | uint32_t{KV_VERSION_MINOR},
    uint32_t{KV_VERSION_PATCH} << 16 | uint32_t{KV_VERSION_BUILD},
};

}  // namespace
