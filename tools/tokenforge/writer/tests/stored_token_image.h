// The tree an emulated token keeps: the .kvfs image its state folder's card_os.conf names.
#pragma once

#include <filesystem>
#include <memory>

#include "vfs/kv520_vfs.h"

namespace kv::tokenforge::testing {

// Loads the stored image of the token whose state folder is `tokenFolder` (for example
// <daemon state folder>/token-0). An object without a tree when the token has no file
// system or the image cannot be read.
std::unique_ptr<KV520::CKV520Vfs> StoredTokenImage(const std::filesystem::path& tokenFolder);

}  // namespace kv::tokenforge::testing
