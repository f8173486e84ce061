// The byte images of a key's public and private key files, built from an OpenSSL key.
#pragma once

#include <cstdint>

#include <openssl/types.h>

#include "vfs/scoped_buffer.h"

namespace KV520 {

class PublicKeyFileImage {
 public:
  // Modulus in `modulusLength` bytes, public exponent in `exponentLength` bytes.
  PublicKeyFileImage(const EVP_PKEY* key, uint32_t modulusLength, uint32_t exponentLength);

  // FALSE when the key lacks a number or a number does not fit its field.
  bool IsValid() const { return m_valid; }
  const uint8_t* Data() const { return m_buffer.data(); }
  uint32_t Size() const { return static_cast<uint32_t>(m_buffer.size()); }

 private:
  ScopedBuffer m_buffer;
  bool m_valid = false;
};

class PrivateKeyFileImage {
 public:
  // The five Chinese-remainder numbers in `halfLength` bytes each.
  PrivateKeyFileImage(const EVP_PKEY* key, uint32_t halfLength);

  bool IsValid() const { return m_valid; }
  const uint8_t* Data() const { return m_buffer.data(); }
  uint32_t Size() const { return static_cast<uint32_t>(m_buffer.size()); }

 private:
  ScopedBuffer m_buffer;
  bool m_valid = false;
};

}  // namespace KV520
