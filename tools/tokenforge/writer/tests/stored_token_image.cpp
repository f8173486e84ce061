// Reads the image that an emulated token's card_os.conf names.
#include "stored_token_image.h"

#include <string>

#include "emulator/card_file_system.h"
#include "platform/ini_file.h"

namespace kv::tokenforge::testing {

// Without a readable card_os.conf, or when its image key is none or absent, no image is loaded and
// the object comes back without a tree. A failed Load is not reported either.
std::unique_ptr<KV520::CKV520Vfs> StoredTokenImage(const std::filesystem::path& tokenFolder) {
  auto image = std::make_unique<KV520::CKV520Vfs>();
  const auto state = kv::platform::LoadIniFile(tokenFolder / kv::emulator::kCardStateFileName);
  const std::string name = state ? state->GetString("", "image", "none") : "none";
  if (name != "none") image->Load((tokenFolder / name).c_str());
  return image;
}

}  // namespace kv::tokenforge::testing
