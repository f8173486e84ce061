// DES and two-key triple DES over OpenSSL's block functions. The low-level DES interface
// is the one that takes a key without checking parity or weakness, which the card OS
// needs; OpenSSL 3 marks it deprecated, hence the suppression in this file only.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "cardos_crypto/des_ecb.h"

#include <algorithm>

#include <openssl/des.h>
#include <openssl/crypto.h>

using KV520::VfsResult;

namespace {

constexpr size_t kBlock = 8;

bool LengthAllowed(size_t length) {
  return length != 0 && length <= kDesMaxLength && length % kBlock == 0;
}

// A key schedule wiped when it goes out of scope.
struct Schedule {
  DES_key_schedule value{};
  explicit Schedule(const uint8_t* key) {
    DES_cblock block;
    std::copy(key, key + kBlock, block);
    DES_set_key_unchecked(&block, &value);
    OPENSSL_cleanse(block, sizeof block);
  }
  Schedule(const Schedule&) = delete;
  Schedule& operator=(const Schedule&) = delete;
  ~Schedule() { OPENSSL_cleanse(&value, sizeof value); }
};

}  // namespace

VfsResult DesEcb(std::span<const uint8_t, kDesKeyBufferSize> key, std::span<uint8_t> data,
                 DesDirection direction) {
  if (!LengthAllowed(data.size())) return KV520::VFS_E_INVALID_LENGTH;
  Schedule schedule(key.data());
  const int mode = direction == DesDirection::Encrypt ? DES_ENCRYPT : DES_DECRYPT;
  for (size_t at = 0; at < data.size(); at += kBlock) {
    DES_cblock block;
    std::copy(data.begin() + at, data.begin() + at + kBlock, block);
    DES_ecb_encrypt(&block, reinterpret_cast<DES_cblock*>(data.data() + at), &schedule.value, mode);
  }
  return KV520::VFS_OK;
}

VfsResult TdesEcb(std::span<const uint8_t, kDesKeyBufferSize> key, std::span<uint8_t> data,
                  DesDirection direction) {
  if (!LengthAllowed(data.size())) return KV520::VFS_E_INVALID_LENGTH;
  Schedule key1(key.data());
  Schedule key2(key.data() + kBlock);
  const int mode = direction == DesDirection::Encrypt ? DES_ENCRYPT : DES_DECRYPT;
  for (size_t at = 0; at < data.size(); at += kBlock) {
    DES_cblock block;
    std::copy(data.begin() + at, data.begin() + at + kBlock, block);
    DES_ecb3_encrypt(&block, reinterpret_cast<DES_cblock*>(data.data() + at), &key1.value, &key2.value,
                     &key1.value, mode);
  }
  return KV520::VFS_OK;
}
