// The folder tree's content, without a window: the folders below a path as the tree
// dialog shows them, and the image operations of the tree's commands.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cardshelf/entry_record.h"

namespace KV520 {
class CKV520Vfs;
}

namespace kv::cardshelf {

class UserPort;

struct FolderNode {
  EntryRecord record;  // entry: the folder; path: its absolute path
  std::vector<FolderNode> children;
};

// The folders below the folder at `path` ("\" the root), depth first; at every level in
// the reverse of the image's child order (each new tree item goes in front), so folders
// created one after another appear in creation order. Nothing when the path names no
// folder (the caller keeps the item's children as they were).
std::optional<std::vector<FolderNode>> FillFolder(const KV520::CVirtualFileSystem& vfs, const std::string& path);

// The PIN texts a folder shows in the PIN dialog (UTF-8 of the stored bytes up to the
// first zero byte).
struct FolderPins {
  std::string devPin;
  std::string userPin;
};
FolderPins ReadFolderPins(const KV520::CFolderHeader& folder);

// Stores the PIN dialog's texts. A text equal to the one shown is a PIN the user did not
// change and keeps its stored bytes; a changed text is stored as its PIN bytes (its GBK
// bytes cut to the PIN length and padded with zero bytes, vfs/pin_text.h). True when a PIN
// was written.
bool StoreFolderPins(KV520::CFolderHeader& folder, const FolderPins& shown, const FolderPins& edited);

// ID_DELETE_FOLDER: asks "确实要删除该目录么? ", changes to the parent (`parentPath`)
// and removes the folder with that ID. Nothing when the person did not say Yes; false
// when the image refused (and the box said why); true when the folder went.
std::optional<bool> DeleteFolderCommand(KV520::CVirtualFileSystem& vfs, UserPort& port,
                                       const std::string& parentPath, uint16_t folderId);

// ID_ERASE_ROOT: asks, then clears the image to a fresh root. True when erased.
bool EraseRootCommand(KV520::CVirtualFileSystem& vfs, UserPort& port);

}  // namespace kv::cardshelf
