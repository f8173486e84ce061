// The RSA key page's logic: has the token generate a key pair into two new files of one
// directory and saves copies of the two key files on the PC when paths are given.
#pragma once

#include <cstdint>
#include <string>

#include "tokenforge/pages/device_api.h"
#include "tokenforge/pages/token_access.h"

namespace kv::tokenforge {

// The two lists as they show their entries: the key sizes sorted as text, the exponents in
// their order.
inline constexpr const char* kRsaKeySizeTexts[] = {"1024", "2048", "512"};
inline constexpr const char* kRsaExponentTexts[] = {"65537", "17", "3"};

struct RsaKeyFields {
  std::string publicPcPath;   // UTF-8; empty: not saved
  std::string privatePcPath;  // UTF-8; empty: not saved
  std::string tokenPath = "\\";
  std::string publicId = "0001";
  std::string privateId = "0002";
  int sizeIndex = 0;      // into kRsaKeySizeTexts
  int exponentIndex = 0;  // into kRsaExponentTexts
};

// The bytes of the saved key files for a key size.
struct RsaKeyFileSizes {
  uint32_t publicFile;
  uint32_t privateFile;
};
RsaKeyFileSizes SavedKeyFileSizes(uint32_t bits);

// "文件:" + path + ID + "已存在", with a backslash between path and ID unless the path ends
// with one.
std::string ExistingKeyFileText(const std::string& path, const std::string& id);

class RsaKeyLogic {
 public:
  RsaKeyLogic(const DeviceApi& api, DevPinPrompt prompt) : api_(api), prompt_(std::move(prompt)) {}

  // The create button.
  ActionResult Create();

  RsaKeyFields& Fields() { return fields_; }

 private:
  // KV_S_SUCCESS when the file is free; the existing-file text or a failure otherwise.
  uint32_t CheckFree(KVContext* context, const std::string& id, std::string* existing);
  std::string SaveKeyFiles(const uint8_t* publicKey, const uint8_t* privateKey, uint32_t bits);

  const DeviceApi& api_;
  DevPinPrompt prompt_;
  RsaKeyFields fields_;
};

}  // namespace kv::tokenforge
