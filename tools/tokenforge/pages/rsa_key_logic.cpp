// Key-pair generation on the token and the saved key files.
#include "tokenforge/pages/rsa_key_logic.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "platform/atomic_file.h"
#include "tokenforge/pages/file_error_text.h"
#include "tokenforge/pages/id_text.h"

namespace kv::tokenforge {
namespace {

constexpr char kOperation[] = "创建RSA密钥对";
constexpr uint32_t kKeyBufferSize = 1024;

uint32_t DecimalOf(const char* text) { return static_cast<uint32_t>(std::strtoul(text, nullptr, 10)); }

bool IsValidKeyId(const std::string& id) { return IsValidIdText(id, false) && id.size() == 4; }

}  // namespace

RsaKeyFileSizes SavedKeyFileSizes(uint32_t bits) {
  if (bits == 512) return {76, 180};
  if (bits == 1024) return {140, 340};
  return {268, 660};
}

std::string ExistingKeyFileText(const std::string& path, const std::string& id) {
  const bool needsSeparator = path.empty() || path.back() != '\\';
  return "文件:" + path + (needsSeparator ? "\\" : "") + id + "已存在";
}

ActionResult RsaKeyLogic::Create() {
  if (fields_.tokenPath.empty() || !IsValidIdText(fields_.tokenPath, true)) return {false, "非法文件路径!"};
  if (!IsValidKeyId(fields_.publicId)) return {false, "非法公钥ID!"};
  if (!IsValidKeyId(fields_.privateId)) return {false, "非法私钥ID!"};
  const int sizeIndex = std::clamp(fields_.sizeIndex, 0, static_cast<int>(std::size(kRsaKeySizeTexts)) - 1);
  const int exponentIndex =
      std::clamp(fields_.exponentIndex, 0, static_cast<int>(std::size(kRsaExponentTexts)) - 1);
  const uint32_t bits = DecimalOf(kRsaKeySizeTexts[sizeIndex]);
  const uint32_t exponent = DecimalOf(kRsaExponentTexts[exponentIndex]);

  uint32_t count = 0;
  if (std::optional<ActionResult> stop = CheckTokensPresent(api_, &count)) return *stop;

  FirstToken token(api_);
  uint32_t result = token.Open(count);
  if (result == KV_S_SUCCESS) result = api_.ChangeDir(token.Context(), fields_.tokenPath.c_str());
  if (result == KV_S_SUCCESS) result = prompt_(token.Context());
  for (const std::string* id : {&fields_.publicId, &fields_.privateId}) {
    std::string existing;
    if (result == KV_S_SUCCESS) result = CheckFree(token.Context(), *id, &existing);
    if (!existing.empty()) return {false, existing};
  }

  std::vector<uint8_t> publicKey(kKeyBufferSize, 0);
  std::vector<uint8_t> privateKey(kKeyBufferSize, 0);
  uint32_t length = kKeyBufferSize;  // the public and the private capacity alike
  if (result == KV_S_SUCCESS)
    result = api_.GenRsaKey(token.Context(), bits, exponent, fields_.publicId.c_str(), fields_.privateId.c_str(),
                            publicKey.data(), &length, privateKey.data(), &length);
  token.Close();
  if (result != KV_S_SUCCESS) return ActionResult::Failed(kOperation, result);

  if (std::string failure = SaveKeyFiles(publicKey.data(), privateKey.data(), bits); !failure.empty())
    return {false, failure + "\n密钥对已在加密锁上生成，但未能保存到PC文件。"};
  return {true, "创建密钥对成功"};
}

uint32_t RsaKeyLogic::CheckFree(KVContext* context, const std::string& id, std::string* existing) {
  uint8_t info[5] = {};
  uint32_t returned = 0;
  const uint32_t result = api_.Control(context, KV_GET_EF_INFO, reinterpret_cast<const uint8_t*>(id.data()),
                                       static_cast<uint32_t>(id.size()), info, sizeof info, &returned);
  if (result == KV_S_SUCCESS) {
    *existing = ExistingKeyFileText(fields_.tokenPath, id);
    return result;
  }
  // Only a missing file is free; anything else stops before a key is generated.
  return result == KV_E_FILE_NOT_FOUND ? KV_S_SUCCESS : result;
}

std::string RsaKeyLogic::SaveKeyFiles(const uint8_t* publicKey, const uint8_t* privateKey, uint32_t bits) {
  const RsaKeyFileSizes sizes = SavedKeyFileSizes(bits);
  const struct {
    const std::string& path;
    const uint8_t* blob;
    uint32_t size;
    bool secret;
  } files[] = {{fields_.publicPcPath, publicKey, sizes.publicFile, false},
               {fields_.privatePcPath, privateKey, sizes.privateFile, true}};
  for (const auto& file : files) {
    if (file.path.empty()) continue;
    // Each file is written whole or not at all; the private key is readable by its owner
    // alone at every moment, also when it replaces a file that others could read.
    const std::string_view content(reinterpret_cast<const char*>(file.blob), file.size);
    const platform::AtomicWriteResult written =
        file.secret ? platform::WriteSecretFileAtomically(file.path, content, platform::SecretFileMode::OwnerOnly)
                    : platform::WriteFileAtomically(file.path, content);
    if (!written) {
      // A refusal that errno does not explain (a link another user planted), or the journal
      // that keeps a half rewritten file's old content, is told in full below.
      std::string text = FileErrorText(file.path, written.error);
      if (!written.reason.empty() || !written.backup.empty()) text.append("\n").append(written.Message(file.path));
      return text;
    }
  }
  return {};
}

}  // namespace kv::tokenforge
