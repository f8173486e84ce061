// Loading RSA keys from the key files of the virtual card's current folder.
#include <span>

#include "cardos_crypto/rsa_key.h"
#include "key_file_reader.h"
#include "secret_bytes.h"
#include "vfs/access_check.h"
#include "vfs/file_header.h"

using KV520::CVirtualFileSystem;
using KV520::VfsResult;

namespace {

// The key file of that ID and type in the current folder.
VfsResult FindKeyFile(const CVirtualFileSystem& card, uint16_t fileId, uint8_t type,
                      const KV520::CFileHeader*& file) {
  // A null from FindFile gives not-found, while a present file of another type gives
  // VFS_E_WRONG_FILE_TYPE, so callers can tell the two apart; `file` is set to FindFile's result
  // either way.
  file = card.FindFile(fileId);
  if (file == nullptr) return KV520::VFS_E_FILE_NOT_FOUND;
  if (file->GetType() != type) return KV520::VFS_E_WRONG_FILE_TYPE;
  return KV520::VFS_OK;
}

// BN_bin2bn reads the item as an unsigned big-endian number into a fresh BIGNUM, and reset frees
// any number the pointer held before. It returns false when OpenSSL cannot make the number, and
// the callers turn that into VFS_E_BAD_KEY_FILE.
template <typename Pointer>
bool SetNumber(Pointer& number, KeyItemValue value, bool secret) {
  number.reset(BN_bin2bn(value.data(), static_cast<int>(value.size()), nullptr));
  if (!number) return false;
  // Private numbers take OpenSSL's constant-time paths in every operation on them.
  if (secret) BN_set_flags(number.get(), BN_FLG_CONSTTIME);
  return true;
}

}  // namespace

// The whole file is read into wiped memory and parsed, and the key is built in `loaded` and moved
// into `key` only at the end, so `key` keeps its old value on every error return. keyBytes is the
// modulus length in bytes, e.g. 128 for a 1024-bit key.
VfsResult LoadPublicKey(const CVirtualFileSystem& card, uint16_t fileId, uint32_t keyBytes, RsaPublicKey& key) {
  const KV520::CFileHeader* file = nullptr;
  VfsResult result = FindKeyFile(card, fileId, KV520::FILE_TYPE_RSA_PUBLIC, file);
  if (result != KV520::VFS_OK) return result;
  SecretBytes bytes(file->GetSize());
  result = card.ReadFileData(file, 0, file->GetSize(), bytes.data(), KV520::IsReadableFile);
  if (result != KV520::VFS_OK) return result;
  PublicKeyItems items;
  try {
    items = ParsePublicKeyFile({bytes.data(), bytes.size()}, card.GetCardType());
  } catch (const tlv_exception&) {
    return KV520::VFS_E_BAD_KEY_FILE;
  }
  if (items.modulus.size() != keyBytes) return KV520::VFS_E_KEY_LENGTH;
  RsaPublicKey loaded;
  if (!SetNumber(loaded.n, items.modulus, false) || !SetNumber(loaded.e, items.exponent, false)) {
    return KV520::VFS_E_BAD_KEY_FILE;
  }
  key = std::move(loaded);
  return KV520::VFS_OK;
}

VfsResult LoadPrivateKey(const CVirtualFileSystem& card, uint16_t fileId, uint32_t keyBytes, RsaPrivateKey& key) {
  const KV520::CFileHeader* file = nullptr;
  VfsResult result = FindKeyFile(card, fileId, KV520::FILE_TYPE_RSA_PRIVATE, file);
  if (result != KV520::VFS_OK) return result;
  SecretBytes contents(file->GetSize());
  result = card.ReadFileData(file, 0, file->GetSize(), contents.data(), KV520::IsReadableOrPrivateKey);
  if (result != KV520::VFS_OK) return result;
  const std::span<const uint8_t> bytes(contents.data(), contents.size());
  const int cardType = card.GetCardType();

  RsaPrivateKey loaded;
  try {
    // A key length of 128 needs a 64-byte p. A length mismatch here returns at once and does not
    // fall through to the second form.
    const CrtKeyItems items = ParseCrtPrivateKeyFile(bytes, cardType);
    if (items.p.size() * 2 != keyBytes) return KV520::VFS_E_KEY_LENGTH;
    if (!SetNumber(loaded.p, items.p, true) || !SetNumber(loaded.q, items.q, true) ||
        !SetNumber(loaded.dmp1, items.dmp1, true) || !SetNumber(loaded.dmq1, items.dmq1, true) ||
        !SetNumber(loaded.iqmp, items.iqmp, true)) {
      return KV520::VFS_E_BAD_KEY_FILE;
    }
    // The five-item form carries no modulus, so n is rebuilt as p times q.
    loaded.n = KV520::BnMultiply(loaded.p.get(), loaded.q.get());
    if (!loaded.n) return KV520::VFS_E_BAD_KEY_FILE;
    key = std::move(loaded);
    return KV520::VFS_OK;
  } catch (const tlv_exception&) {
    // Not the five-item form: try the modulus-and-exponent form.
  }
  try {
    // Only a tlv_exception from the first parse reaches here, and this form checks its modulus
    // against keyBytes directly rather than twice a prime.
    const ExponentKeyItems items = ParseExponentPrivateKeyFile(bytes, cardType);
    if (items.modulus.size() != keyBytes) return KV520::VFS_E_KEY_LENGTH;
    // Only the private exponent gets the constant-time flag; the modulus is public.
    if (!SetNumber(loaded.n, items.modulus, false) || !SetNumber(loaded.d, items.exponent, true)) {
      return KV520::VFS_E_BAD_KEY_FILE;
    }
    key = std::move(loaded);
    return KV520::VFS_OK;
  } catch (const tlv_exception&) {
    return KV520::VFS_E_BAD_KEY_FILE;
  }
}
