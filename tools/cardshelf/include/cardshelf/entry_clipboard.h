// The internal clipboard: the image entries last copied in the file list.
//
// It remembers which entries were copied, not their contents. Each is held as its path in
// the image, its address and the serial of the image it came from, and is looked up in
// the live tree at paste time, so that an entry deleted since (alone, with its folder, by
// erasing the root or with a replaced image) is recognised as gone and never read.
#pragma once

#include <cstdint>
#include <vector>

#include "cardshelf/entry_record.h"

namespace kv::cardshelf {

struct ClipboardEntries {
  uint64_t imageSerial = 0;
  std::vector<EntryRecord> entries;
};

// Replaces the clipboard's content; an empty list empties it.
void SetClipboardEntries(ClipboardEntries entries);
const ClipboardEntries& GetClipboardEntries();
bool HasClipboardEntries();

// The remembered entry as it is now in `vfs` (the document's image of serial
// `currentImageSerial`), or null when it has left the image.
KV520::CUnknownHeader* ResolveClipboardEntry(const KV520::CVirtualFileSystem& vfs, uint64_t currentImageSerial,
                                             const EntryRecord& remembered);

}  // namespace kv::cardshelf
