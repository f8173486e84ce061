// KVGenRsaKey: the token generates an RSA key pair into a public-key and a private-key
// file of the current directory (command 46) and answers both key files.
#include <cstring>

#include "internal/file_id.h"
#include "internal/send_command.h"

using namespace kv::devlib;

namespace {

constexpr uint8_t kGenerateIns = 0x46;
constexpr uint8_t kExponentLength = 4;

struct KeySize {
  uint32_t bits;
  uint8_t sizeCode;
  uint32_t publicFile;   // modulus bytes + 12
  uint32_t privateFile;  // 5 x half the modulus bytes + 20
};

constexpr KeySize kKeySizes[] = {{512, 1, 76, 180}, {1024, 2, 140, 340}, {2048, 4, 268, 660}};

// The sizes of `bits`; any size the token does not make is asked with the 2048-bit
// figures.
const KeySize& CapacityRow(uint32_t bits) {
  for (const KeySize& row : kKeySizes)
    if (row.bits == bits) return row;
  return kKeySizes[2];
}

bool IsKnownSize(uint32_t bits) {
  for (const KeySize& row : kKeySizes)
    if (row.bits == bits) return true;
  return false;
}

}  // namespace

extern "C" uint32_t KVGenRsaKey(KVContext* context, uint32_t bits, uint32_t publicExponent, const char* publicFileId,
                                const char* privateFileId, uint8_t* publicKey, uint32_t* publicLength,
                                uint8_t* privateKey, uint32_t* privateLength) {
  if (uint32_t error = CheckContext(context); error != KV_S_SUCCESS) return error;
  if (publicLength == nullptr || privateLength == nullptr) return KV_E_INVALID_PARAMETER;

  const uint32_t keyBits = bits & 0xFFFF;
  const KeySize& size = CapacityRow(keyBits);
  if (*publicLength < size.publicFile) {
    *publicLength = size.publicFile;
    return KV_E_INSUFFICIENT_BUFFER;
  }
  if (*privateLength < size.privateFile) {
    *privateLength = size.privateFile;
    return KV_E_INSUFFICIENT_BUFFER;
  }
  if (publicFileId == nullptr || privateFileId == nullptr) return KV_E_INVALID_PARAMETER;
  const uint16_t publicId = FileIdFromText(publicFileId);
  const uint16_t privateId = FileIdFromText(privateFileId);
  if (!IsKnownSize(keyBits)) return KV_E_INVALID_PARAMETER;

  // File IDs low byte first, the size code, the exponent's length and the exponent
  // big-endian.
  CardCommand command = HeaderCommand(kGenerateIns, 0, 0, 10, 0);
  AppendLe16(command, publicId);
  AppendLe16(command, privateId);
  AppendByte(command, size.sizeCode);
  AppendByte(command, kExponentLength);
  for (int shift = 24; shift >= 0; shift -= 8) AppendByte(command, static_cast<uint8_t>(publicExponent >> shift));
  if (uint32_t result = SendCardCommand(context, command); result != KV_S_SUCCESS) return result;

  // Without both buffers the pair stays on the token and nothing is copied.
  if (publicKey == nullptr || privateKey == nullptr) return KV_S_SUCCESS;
  // An answer too short for the two key files is not a key pair.
  if (command.wReplyLen < size.publicFile + size.privateFile) return KV_E_RSA_FILE_FORMAT_ERROR;
  std::memcpy(publicKey, AnswerData(command), size.publicFile);
  std::memcpy(privateKey, AnswerData(command) + size.publicFile, size.privateFile);
  *publicLength = size.publicFile;
  *privateLength = size.privateFile;
  return KV_S_SUCCESS;
}
