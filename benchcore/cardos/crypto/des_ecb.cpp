// DES and two-key triple DES in ECB mode over the kit's DES wrapper, which takes keys
// without checking parity or weakness, as the card OS needs.
#include "cardos_crypto/des_ecb.h"

#include "protocol/des_block.h"

using KV520::VfsResult;
using kv::protocol::DesKey;

namespace {

constexpr size_t kBlock = kv::protocol::kDesBlockSize;

bool LengthAllowed(size_t length) {
  return length != 0 && length <= kDesMaxLength && length % kBlock == 0;
}

}  // namespace

VfsResult DesEcb(std::span<const uint8_t, kDesKeyBufferSize> key, std::span<uint8_t> data,
                 DesDirection direction) {
  if (!LengthAllowed(data.size())) return KV520::VFS_E_INVALID_LENGTH;
  const DesKey des(key.data());
  for (size_t at = 0; at < data.size(); at += kBlock) {
    uint8_t* block = data.data() + at;
    if (direction == DesDirection::Encrypt)
      des.Encrypt(block, block);
    else
      des.Decrypt(block, block);
  }
  return KV520::VFS_OK;
}

VfsResult TdesEcb(std::span<const uint8_t, kDesKeyBufferSize> key, std::span<uint8_t> data,
                  DesDirection direction) {
  if (!LengthAllowed(data.size())) return KV520::VFS_E_INVALID_LENGTH;
  const DesKey key1(key.data());
  const DesKey key2(key.data() + kBlock);
  for (size_t at = 0; at < data.size(); at += kBlock) {
    uint8_t* block = data.data() + at;
    if (direction == DesDirection::Encrypt)
      key1.Encrypt3(key2, block, block);
    else
      key1.Decrypt3(key2, block, block);
  }
  return KV520::VFS_OK;
}
