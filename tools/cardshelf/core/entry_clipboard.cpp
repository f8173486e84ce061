// The one internal clipboard of the program.
#include "cardshelf/entry_clipboard.h"

namespace kv::cardshelf {
namespace {

ClipboardEntries& Clipboard() {
  static ClipboardEntries clipboard;
  return clipboard;
}

}  // namespace

void SetClipboardEntries(ClipboardEntries entries) { Clipboard() = std::move(entries); }

const ClipboardEntries& GetClipboardEntries() { return Clipboard(); }

bool HasClipboardEntries() { return !Clipboard().entries.empty(); }

KV520::CUnknownHeader* ResolveClipboardEntry(const KV520::CVirtualFileSystem& vfs, uint64_t currentImageSerial,
                                             const EntryRecord& remembered) {
  if (currentImageSerial != Clipboard().imageSerial) return nullptr;
  // Only the address of an entry still found in the tree is used; a stale one is never
  // dereferenced.
  KV520::CUnknownHeader* entry = FindEntryByPath(vfs, remembered.path);
  return entry == remembered.entry ? entry : nullptr;
}

}  // namespace kv::cardshelf
