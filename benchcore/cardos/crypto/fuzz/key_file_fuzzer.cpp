// libFuzzer target: arbitrary bytes as RSA key files of the virtual card. The three
// parsers either refuse the bytes or give items that lie inside them and agree with the
// items the image library's layout reads there; the key loaders and every RSA call on a
// public- and a private-key file of these bytes answer a status, never more than the
// key's length of output.
//
// Input: a byte choosing the call and its mode, a byte of call data length, then the file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "../key_file_reader.h"
#include "cardos_crypto/rsa_calls.h"
#include "cardos_crypto/rsa_key.h"
#include "platform/testing/fuzz_check.h"
#include "vfs/file_header.h"
#include "vfs/key_file.h"
#include "vfs/kv520_vfs.h"

namespace {

using KV520::VFS_OK;
using kv::platform::testing::FuzzInput;

constexpr uint16_t kPublicId = 0x1001, kPrivateId = 0x2001;

// The item the image library's layout reads at `value`'s head agrees with the parser's.
void CheckItem(std::span<const uint8_t> file, KeyItemValue value, uint16_t tag) {
  KV_FUZZ_CHECK(value.data() >= file.data() + KV520::kKeyItemHeadSize);
  KV_FUZZ_CHECK(value.data() + value.size() <= file.data() + file.size());
  std::vector<uint8_t> head(value.data() - KV520::kKeyItemHeadSize, value.data());
  const KV520::KeyFileItem item(head.data());
  KV_FUZZ_CHECK(item.GetTag() == tag);
  KV_FUZZ_CHECK(item.GetLength() == value.size());
}

void ParseAll(std::span<const uint8_t> file) {
  try {
    const PublicKeyItems items = ParsePublicKeyFile(file, 0);
    CheckItem(file, items.modulus, KV520::kKeyItemTagOther);
    CheckItem(file, items.exponent, KV520::kKeyItemTagOther);
    KV_FUZZ_CHECK(!items.exponent.empty() && items.exponent.size() <= 4);
  } catch (const tlv_exception& e) {
    KV_FUZZ_CHECK(e.what() != nullptr);
  }
  try {
    const CrtKeyItems items = ParseCrtPrivateKeyFile(file, 0);
    CheckItem(file, items.p, KV520::kKeyItemTagFirstPrivate);
    for (KeyItemValue other : {items.q, items.dmp1, items.dmq1, items.iqmp}) {
      CheckItem(file, other, KV520::kKeyItemTagOther);
      KV_FUZZ_CHECK(other.size() == items.p.size());
    }
  } catch (const tlv_exception&) {
  }
  try {
    const ExponentKeyItems items = ParseExponentPrivateKeyFile(file, 0);
    CheckItem(file, items.modulus, KV520::kKeyItemTagOther);
    CheckItem(file, items.exponent, KV520::kKeyItemTagOther);
    KV_FUZZ_CHECK(items.modulus.size() == items.exponent.size());
  } catch (const tlv_exception&) {
  }
}

bool AddFile(KV520::CVirtualFileSystem& card, uint16_t id, uint8_t type, std::span<const uint8_t> bytes) {
  if (card.NewFile(id, type, static_cast<uint32_t>(bytes.size())) != VFS_OK) return false;
  return card.WriteFileData(card.FindFile(id), 0, static_cast<uint32_t>(bytes.size()), bytes.data(),
                            KV520::AllowWrite) == VFS_OK;
}

uint32_t KeyBytesOfMode(uint8_t mode) {
  switch (mode & 0xF0) {
    case 0x10: return 64;
    case 0x00: return 128;
    case 0x20: return 256;
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  const uint8_t choice = input.Byte();
  const uint8_t dataLength = input.Byte();
  const auto [bytes, length] = input.Rest();
  const std::span<const uint8_t> file(bytes, length);
  ParseAll(file);

  KV520::CKV520Vfs card(0);
  if (!AddFile(card, kPublicId, KV520::FILE_TYPE_RSA_PUBLIC, file) ||
      !AddFile(card, kPrivateId, KV520::FILE_TYPE_RSA_PRIVATE, file)) {
    return 0;
  }
  for (uint32_t keyBytes : {64u, 128u, 256u}) {
    RsaPublicKey publicKey;
    if (LoadPublicKey(card, kPublicId, keyBytes, publicKey) == VFS_OK) {
      KV_FUZZ_CHECK(publicKey.n && publicKey.e && BN_num_bytes(publicKey.n.get()) <= static_cast<int>(keyBytes));
    }
    RsaPrivateKey privateKey;
    if (LoadPrivateKey(card, kPrivateId, keyBytes, privateKey) == VFS_OK) {
      KV_FUZZ_CHECK(privateKey.n != nullptr);
      KV_FUZZ_CHECK(privateKey.IsCrtForm() || privateKey.d != nullptr);
    }
  }

  // One call, its mode and data from the input: the mode's key length decides the output.
  const uint8_t mode = static_cast<uint8_t>((choice & 0x33) | (choice & 0x40 ? 0x20 : 0));
  const uint32_t keyBytes = KeyBytesOfMode(mode);
  std::vector<uint8_t> callData(choice & 0x80 ? keyBytes : dataLength);
  for (size_t i = 0; i < callData.size(); ++i) callData[i] = static_cast<uint8_t>(dataLength + i * 37);
  const std::vector<uint8_t> before = callData;
  KV520::VfsResult status = VFS_OK;
  CardDigestBuffer digest{};
  switch (choice >> 2 & 0x03) {
    case 0: status = RsaPublicEncrypt(card, mode, kPublicId, callData); break;
    case 1: status = RsaPrivateDecrypt(card, mode, kPrivateId, callData); break;
    case 2: status = RsaSign(card, mode, kPrivateId, callData, digest); break;
    case 3: status = RsaVerify(card, mode, kPublicId, callData, digest); break;
  }
  if (status != VFS_OK) KV_FUZZ_CHECK(callData == before);
  else KV_FUZZ_CHECK(callData.size() <= keyBytes || (choice >> 2 & 0x03) == 3);
  return 0;
}
