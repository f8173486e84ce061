// A byte buffer that is wiped before it is freed: key file contents and private blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <openssl/crypto.h>

class SecretBytes {
 public:
  explicit SecretBytes(size_t size) : m_bytes(size) {}
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;
  ~SecretBytes() { OPENSSL_cleanse(m_bytes.data(), m_bytes.size()); }

  uint8_t* data() { return m_bytes.data(); }
  const uint8_t* data() const { return m_bytes.data(); }
  size_t size() const { return m_bytes.size(); }
  std::vector<uint8_t>::iterator begin() { return m_bytes.begin(); }
  std::vector<uint8_t>::iterator end() { return m_bytes.end(); }

 private:
  std::vector<uint8_t> m_bytes;
};
