// Building the public and private key-file images of an OpenSSL RSA key.
#include "vfs/key_file_image.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>

#include "vfs/bignum.h"
#include "vfs/key_file.h"

namespace KV520 {
namespace {

// Appends one item holding the key's number `name` big-endian in `length` bytes, padded
// with zeros on the left. FALSE when the key lacks it or it does not fit.
bool AppendNumber(ScopedBuffer& buffer, const EVP_PKEY* key, const char* name, uint16_t tag, uint32_t length) {
  BIGNUM* raw = nullptr;
  if (EVP_PKEY_get_bn_param(key, name, &raw) != 1) return false;
  const BignumPtr number(raw);
  const size_t at = buffer.size();
  buffer.resize(at + kKeyItemHeadSize + length, 0);
  KeyFileItem item(buffer.data() + at);
  item.SetTag(tag);
  item.SetLength(static_cast<uint16_t>(length));
  return BN_bn2binpad(number.get(), item.Value(), static_cast<int>(length)) == static_cast<int>(length);
}

}  // namespace

PublicKeyFileImage::PublicKeyFileImage(const EVP_PKEY* key, uint32_t modulusLength, uint32_t exponentLength) {
  if (key == nullptr || modulusLength > 0xFFFF || exponentLength > 0xFFFF) return;
  m_buffer.reserve(PublicKeyFileSize(modulusLength, exponentLength));
  m_valid = AppendNumber(m_buffer, key, OSSL_PKEY_PARAM_RSA_N, kKeyItemTagOther, modulusLength) &&
            AppendNumber(m_buffer, key, OSSL_PKEY_PARAM_RSA_E, kKeyItemTagOther, exponentLength);
}

PrivateKeyFileImage::PrivateKeyFileImage(const EVP_PKEY* key, uint32_t halfLength) {
  if (key == nullptr || halfLength > 0xFFFF) return;
  m_buffer.reserve(PrivateKeyFileSize(halfLength));
  m_valid = AppendNumber(m_buffer, key, OSSL_PKEY_PARAM_RSA_FACTOR1, kKeyItemTagFirstPrivate, halfLength) &&
            AppendNumber(m_buffer, key, OSSL_PKEY_PARAM_RSA_FACTOR2, kKeyItemTagOther, halfLength) &&
            AppendNumber(m_buffer, key, OSSL_PKEY_PARAM_RSA_EXPONENT1, kKeyItemTagOther, halfLength) &&
            AppendNumber(m_buffer, key, OSSL_PKEY_PARAM_RSA_EXPONENT2, kKeyItemTagOther, halfLength) &&
            AppendNumber(m_buffer, key, OSSL_PKEY_PARAM_RSA_COEFFICIENT1, kKeyItemTagOther, halfLength);
}

}  // namespace KV520
