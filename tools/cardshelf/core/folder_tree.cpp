// The folder tree's content and the tree's image commands.
#include "cardshelf/folder_tree.h"

#include <algorithm>

#include "cardshelf/texts.h"
#include "cardshelf/user_port.h"
#include "platform/text_codec.h"
#include "vfs/pin_text.h"
#include "vfs/virtual_file_system.h"

namespace kv::cardshelf {
namespace {

// Collects only folders, recursing into each one and skipping files. Every node's path is built
// from its parent's path.
std::vector<FolderNode> FoldersBelow(const KV520::CFolderHeader& folder, const std::string& path) {
  std::vector<FolderNode> nodes;
  for (KV520::CUnknownHeader* entry = folder.GetFirstChild(); entry != nullptr; entry = entry->GetNext()) {
    if (!entry->IsFolder()) continue;
    FolderNode node;
    node.record.entry = entry;
    node.record.path = ChildPath(path, entry->GetId());
    node.children = FoldersBelow(*static_cast<KV520::CFolderHeader*>(entry), node.record.path);
    nodes.push_back(std::move(node));
  }
  // The sibling chain is reversed here, so the node of the chain's last folder comes first at
  // every level.
  std::reverse(nodes.begin(), nodes.end());
  return nodes;
}

// Stops at the first zero byte, or at `length` if there is none, and converts that GBK text to
// UTF-8. For example, eight bytes "1234" followed by four zeros give "1234".
std::string PinText(const uint8_t* bytes, uint32_t length) {
  const auto* end = std::find(bytes, bytes + length, uint8_t{0});
  return platform::GbkToUtf8(std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(end - bytes)));
}

}  // namespace

// Returns nullopt when the path does not name a folder, which callers can tell apart from an empty
// vector for a folder that has no subfolders.
std::optional<std::vector<FolderNode>> FillFolder(const KV520::CVirtualFileSystem& vfs, const std::string& path) {
  KV520::CUnknownHeader* entry = FindEntryByPath(vfs, path);
  if (entry == nullptr || !entry->IsFolder()) return std::nullopt;
  return FoldersBelow(*static_cast<KV520::CFolderHeader*>(entry), path);
}

// Both buffers are sized to the lengths the folder reports before the getters copy its PIN bytes
// into them.
FolderPins ReadFolderPins(const KV520::CFolderHeader& folder) {
  std::vector<uint8_t> dev(folder.GetDevPinLength());
  std::vector<uint8_t> user(folder.GetUserPinLength());
  folder.GetDevPin(dev.data());
  folder.GetUserPin(user.data());
  return {PinText(dev.data(), static_cast<uint32_t>(dev.size())),
          PinText(user.data(), static_cast<uint32_t>(user.size()))};
}

// Writes a PIN only when its edited text differs from the text that was shown, encoding it to the
// folder's own PIN length. It returns true when at least one PIN was written.
bool StoreFolderPins(KV520::CFolderHeader& folder, const FolderPins& shown,
                     const FolderPins& edited) {
  bool written = false;
  if (edited.devPin != shown.devPin) {
    folder.SetDevPin(KV520::PinTextBytes(edited.devPin, folder.GetDevPinLength()).data());
    written = true;
  }
  if (edited.userPin != shown.userPin) {
    folder.SetUserPin(KV520::PinTextBytes(edited.userPin, folder.GetUserPinLength()).data());
    written = true;
  }
  return written;
}

// Returns nullopt when the user declines, false when the removal failed (the user has already been
// told), and true on success.
std::optional<bool> DeleteFolderCommand(KV520::CVirtualFileSystem& vfs, UserPort& port,
                                       const std::string& parentPath, uint16_t folderId) {
  if (!port.Ask(text::kConfirmDeleteFolder)) return std::nullopt;
  // The removal names the folder only by its ID, so the parent becomes the image's current folder
  // first. It stays current afterwards.
  vfs.ChangeDir(parentPath.c_str());
  const KV520::VfsResult result = vfs.RemoveFolder(folderId);
  if (result != KV520::VFS_OK) {
    port.Tell(OperationFailedText(text::kOpDelete, vfs.GetErrorText(result)));
    return false;
  }
  return true;
}

// Returns false only when the user declines; once confirmed, the image is cleared and the result
// is true.
bool EraseRootCommand(KV520::CVirtualFileSystem& vfs, UserPort& port) {
  if (!port.Ask(text::kConfirmEraseRoot)) return false;
  vfs.Clear(true);
  return true;
}

}  // namespace kv::cardshelf
