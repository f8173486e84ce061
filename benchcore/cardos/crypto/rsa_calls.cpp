// The card-OS RSA calls: mode decoding, the check order and statuses of each call, and
// the paddings around the private- and public-key operations.
#include "cardos_crypto/rsa_calls.h"

#include <algorithm>

#include <openssl/err.h>
#include <openssl/sha.h>

#include "cardos_crypto/rsa_key.h"
#include "pkcs1_padding.h"
#include "rsa_private_operation.h"
#include "rsa_public_operation.h"
#include "secret_bytes.h"
#include "vfs/card_type.h"
#include "vfs/key_file.h"

using KV520::CVirtualFileSystem;
using KV520::VfsResult;

namespace {

// 20 bytes: a digest-mode signature needs exactly this much data, and raw signing and verifying
// put the digest in a block's last 20 bytes.
constexpr size_t kDigestSize = sizeof(CardDigestBuffer);

// Drops whatever OpenSSL queued as errors during one call, so that a refused key or block
// leaves nothing behind for the next user of the thread's error queue.
class OpenSslErrorScope {
 public:
  // Errors queued before the mark are kept; ERR_pop_to_mark in the destructor removes only later
  // ones. Copying is deleted so that no two objects pop the same mark. Declared as a local, it
  // clears on every return of the call.
  OpenSslErrorScope() { ERR_set_mark(); }
  OpenSslErrorScope(const OpenSslErrorScope&) = delete;
  OpenSslErrorScope& operator=(const OpenSslErrorScope&) = delete;
  ~OpenSslErrorScope() { ERR_pop_to_mark(); }
};

// Key length in bytes named by the mode's high nibble, 0 for an unknown code.
uint32_t KeyBytes(const CVirtualFileSystem& card, uint8_t mode) {
  // Only the high nibble counts: mode 0x12 and 0x10 both ask for the length of code 0x10. A result
  // of 0 is turned into VFS_E_INVALID_PARAMETER by each caller.
  return KV520::CardRsaKeyBytes(card.GetCardType(), mode & kRsaModeKeyMask);
}

// Only bit 1 matters, so for signing a low nibble of 3 means PKCS#1 padding with hashing.
bool Padded(uint8_t mode) { return (mode & kRsaModePkcs1) != 0; }

// Low nibble 0 (raw) or 2 (PKCS#1).
bool IsCipherMode(uint8_t mode) {
  const uint8_t low = mode & 0x0F;
  return low == 0 || low == kRsaModePkcs1;
}

VfsResult RsaPublicEncryptRaw(const CVirtualFileSystem& card, uint32_t k, uint16_t keyFileId,
                              std::vector<uint8_t>& data) {
  // The empty-data check comes before the key-code check, so empty data answers
  // VFS_E_INVALID_LENGTH even with an unknown key code.
  if (data.empty()) return KV520::VFS_E_INVALID_LENGTH;
  if (k == 0) return KV520::VFS_E_INVALID_PARAMETER;
  if (data.size() > k) return KV520::VFS_E_INVALID_LENGTH;
  RsaPublicKey key;
  const VfsResult loaded = LoadPublicKey(card, keyFileId, k, key);
  if (loaded != KV520::VFS_OK) return loaded;
  // Right-aligned in a block of zeros: 5 bytes with k = 64 land at offsets 59-63 after 59 zero
  // bytes.
  std::vector<uint8_t> block(k, 0);
  std::copy(data.begin(), data.end(), block.end() - static_cast<std::ptrdiff_t>(data.size()));
  std::vector<uint8_t> out(k);
  // A failure of the raw operation, such as a block whose number is not below the modulus, answers
  // VFS_E_RSA_CRYPT and leaves data as it was.
  if (!RsaPublicEncryptBlock(key, RsaPadding::None, block, out)) return KV520::VFS_E_RSA_CRYPT;
  data = std::move(out);
  return KV520::VFS_OK;
}

VfsResult RsaPublicEncryptPkcs1(const CVirtualFileSystem& card, uint32_t k, uint16_t keyFileId,
                                std::vector<uint8_t>& data) {
  if (data.empty()) return KV520::VFS_E_INVALID_LENGTH;
  if (k == 0) return KV520::VFS_E_INVALID_PARAMETER;
  // Room for the 11 padding bytes: with k = 64, at most 53 data bytes.
  if (data.size() > k - kPkcs1PaddingSize) return KV520::VFS_E_INVALID_LENGTH;
  RsaPublicKey key;
  const VfsResult loaded = LoadPublicKey(card, keyFileId, k, key);
  if (loaded != KV520::VFS_OK) return loaded;
  std::vector<uint8_t> out(k);
  // The unpadded data is passed, and the padding is applied inside RsaPublicEncryptBlock.
  if (!RsaPublicEncryptBlock(key, RsaPadding::Pkcs1, data, out)) return KV520::VFS_E_RSA_CRYPT;
  data = std::move(out);
  return KV520::VFS_OK;
}

// The digest signed with the private key into `out` (k bytes).
bool RsaSignBlock(const RsaPrivateKey& key, bool pkcs1, const CardDigestBuffer& digest, std::span<uint8_t> out) {
  // The raw branch writes only the last 20 bytes of this k-byte block.
  SecretBytes block(out.size());
  if (pkcs1) {
    if (!EncodeSha1SignatureBlock(digest, {block.data(), block.size()})) return false;
  } else {
    if (block.size() < kDigestSize) return false;
    std::copy(digest.begin(), digest.end(), block.end() - kDigestSize);
  }
  // Any false here, from encoding or from the operation, becomes VFS_E_RSA_SIGN in LoadAndSign.
  return RsaPrivateOperation(key, {block.data(), block.size()}, out);
}

// Loads the private key and signs the digest that `takeDigest` puts into the buffer.
template <typename TakeDigest>
VfsResult LoadAndSign(const CVirtualFileSystem& card, uint8_t mode, uint32_t k, uint16_t keyFileId,
                      std::vector<uint8_t>& data, CardDigestBuffer& digest, TakeDigest takeDigest) {
  RsaPrivateKey key;
  const VfsResult loaded = LoadPrivateKey(card, keyFileId, k, key);
  if (loaded != KV520::VFS_OK) return loaded;
  // The digest buffer changes only once the key has loaded, so a failed load leaves it untouched;
  // a failed signature after this point keeps the new digest.
  takeDigest();
  std::vector<uint8_t> out(k);
  if (!RsaSignBlock(key, Padded(mode), digest, out)) return KV520::VFS_E_RSA_SIGN;
  data = std::move(out);
  return KV520::VFS_OK;
}

VfsResult RsaSignDigest(const CVirtualFileSystem& card, uint8_t mode, uint16_t keyFileId,
                        std::vector<uint8_t>& data, CardDigestBuffer& digest) {
  if (data.size() != kDigestSize) return KV520::VFS_E_INVALID_LENGTH;
  const uint32_t k = KeyBytes(card, mode);
  if (k == 0) return KV520::VFS_E_INVALID_PARAMETER;
  // Length was checked before the key code, as documented; the lambda copies the 20 data bytes
  // into the digest buffer.
  return LoadAndSign(card, mode, k, keyFileId, data, digest,
                     [&] { std::copy(data.begin(), data.end(), digest.begin()); });
}

VfsResult RsaHashAndSign(const CVirtualFileSystem& card, uint8_t mode, uint16_t keyFileId,
                         std::vector<uint8_t>& data, CardDigestBuffer& digest) {
  if (data.empty()) return KV520::VFS_E_INVALID_LENGTH;
  const uint32_t k = KeyBytes(card, mode);
  if (k == 0) return KV520::VFS_E_INVALID_PARAMETER;
  // data still holds the input here, because it is replaced only after a successful signature.
  return LoadAndSign(card, mode, k, keyFileId, data, digest,
                     [&] { SHA1(data.data(), data.size(), digest.data()); });
}

// recovered is k bytes, the signature's size. With k = 64, bytes 0-43 must be zero and bytes 44-63
// must equal the digest.
bool RsaVerifyRaw(const RsaPublicKey& key, std::span<const uint8_t> signature, const CardDigestBuffer& digest) {
  std::vector<uint8_t> recovered(signature.size());
  if (recovered.size() < kDigestSize || !RsaPublicRecoverRaw(key, signature, recovered)) return false;
  const size_t zeros = recovered.size() - kDigestSize;
  return KV520::AllBytesEqual(recovered.data(), 0, zeros) &&
         std::equal(digest.begin(), digest.end(), recovered.begin() + static_cast<std::ptrdiff_t>(zeros));
}

}  // namespace

VfsResult RsaPublicEncrypt(const CVirtualFileSystem& card, uint8_t mode, uint16_t keyFileId,
                           std::vector<uint8_t>& data) {
  // The mode check comes before the key code is read or the error mark is set.
  if (!IsCipherMode(mode)) return KV520::VFS_E_INVALID_PARAMETER;
  const OpenSslErrorScope errors;
  const uint32_t k = KeyBytes(card, mode);
  // k may be 0 here; each helper first tests for empty data and only then for k.
  return Padded(mode) ? RsaPublicEncryptPkcs1(card, k, keyFileId, data) : RsaPublicEncryptRaw(card, k, keyFileId, data);
}

VfsResult RsaPrivateDecrypt(const CVirtualFileSystem& card, uint8_t mode, uint16_t keyFileId,
                            std::vector<uint8_t>& data) {
  if (!IsCipherMode(mode)) return KV520::VFS_E_INVALID_PARAMETER;
  const OpenSslErrorScope errors;
  const uint32_t k = KeyBytes(card, mode);
  if (k == 0) return KV520::VFS_E_INVALID_PARAMETER;
  if (data.size() != k) return KV520::VFS_E_INVALID_LENGTH;
  RsaPrivateKey key;
  const VfsResult loaded = LoadPrivateKey(card, keyFileId, k, key);
  if (loaded != KV520::VFS_OK) return loaded;
  SecretBytes plain(k);
  if (!RsaPrivateOperation(key, data, {plain.data(), plain.size()})) return KV520::VFS_E_RSA_CRYPT;
  // Raw output is all k bytes, leading zeros included.
  if (!Padded(mode)) {
    data.assign(plain.data(), plain.data() + plain.size());
    return KV520::VFS_OK;
  }
  std::vector<uint8_t> message;
  if (!DecodeEncryptionBlock({plain.data(), plain.size()}, message)) return KV520::VFS_E_RSA_CRYPT;
  // The message is at most k - 11 bytes, so its length fits the leading byte.
  data.assign(1, static_cast<uint8_t>(message.size()));
  // data becomes [m, message...]: a 5-byte message gives 6 bytes of output.
  data.insert(data.end(), message.begin(), message.end());
  return KV520::VFS_OK;
}

VfsResult RsaSign(const CVirtualFileSystem& card, uint8_t mode, uint16_t keyFileId, std::vector<uint8_t>& data,
                  CardDigestBuffer& digest) {
  // Low nibbles 0-3 pass; anything above 3 is refused before the error mark is set.
  if ((mode & 0x0F) > (kRsaModePkcs1 | kRsaModeHash)) return KV520::VFS_E_INVALID_PARAMETER;
  const OpenSslErrorScope errors;
  return (mode & kRsaModeHash) != 0 ? RsaHashAndSign(card, mode, keyFileId, data, digest)
                                    : RsaSignDigest(card, mode, keyFileId, data, digest);
}

VfsResult RsaVerify(const CVirtualFileSystem& card, uint8_t mode, uint16_t keyFileId,
                    std::span<const uint8_t> signature, const CardDigestBuffer& digest) {
  if (!IsCipherMode(mode)) return KV520::VFS_E_INVALID_PARAMETER;
  const OpenSslErrorScope errors;
  const uint32_t k = KeyBytes(card, mode);
  if (k == 0) return KV520::VFS_E_INVALID_PARAMETER;
  if (signature.size() != k) return KV520::VFS_E_INVALID_LENGTH;
  RsaPublicKey key;
  const VfsResult loaded = LoadPublicKey(card, keyFileId, k, key);
  if (loaded != KV520::VFS_OK) return loaded;
  // The two verifiers take the signature and the digest in opposite argument order.
  const bool valid = Padded(mode) ? RsaVerifySha1(key, digest, signature) : RsaVerifyRaw(key, signature, digest);
  return valid ? KV520::VFS_OK : KV520::VFS_E_RSA_SIGN;
}

// A direct pass-through, with no mode check and no OpenSSL error mark.
VfsResult RsaGenKey(CVirtualFileSystem& card, uint16_t publicKeyFileId, uint16_t privateKeyFileId, uint32_t bits) {
  return card.GenerateRsaKeyPair(publicKeyFileId, privateKeyFileId, bits);
}
