// Reads the image that an emulated token's card_os.conf names.
#include "stored_token_image.h"

#include <fstream>
#include <string>

#include "emulator/card_file_system.h"

namespace kv::tokenforge::testing {

std::unique_ptr<KV520::CKV520Vfs> StoredTokenImage(const std::filesystem::path& tokenFolder) {
  auto image = std::make_unique<KV520::CKV520Vfs>();
  std::ifstream state(tokenFolder / kv::emulator::kCardStateFileName);
  for (std::string line; std::getline(state, line);) {
    if (line.rfind("image=", 0) != 0) continue;
    const std::string name = line.substr(6);
    if (name != "none") image->Load((tokenFolder / name).c_str());
    break;
  }
  return image;
}

}  // namespace kv::tokenforge::testing
