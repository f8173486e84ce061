// The KV520 token's image: folders reach at most the card type's depth, and the image
// carries the token's hardware serial number and customer number for debugging (neither
// is stored in the archive).
#pragma once

#include <array>
#include <cstdint>

#include "vfs/virtual_file_system.h"

namespace KV520 {

class CKV520Vfs : public CVirtualFileSystem {
 public:
  CKV520Vfs() = default;
  explicit CKV520Vfs(int cardType) : CVirtualFileSystem(cardType) {}
  CKV520Vfs(const CKV520Vfs&) = default;
  CKV520Vfs& operator=(const CKV520Vfs&) = default;

  // TRUE while the path, the root included, stays within the card type's maximum depth.
  bool IsDepthAllowed(uint32_t pathLength) const override;

  void SetHardwareSerial(const uint8_t* serial);  // 8 bytes
  void GetHardwareSerial(uint8_t* serial) const;  // 8 bytes
  void SetCustomerNumber(uint32_t customer) { m_customerNumber = customer; }
  uint32_t GetCustomerNumber() const { return m_customerNumber; }

 private:
  std::array<uint8_t, 8> m_hardwareSerial{};
  uint32_t m_customerNumber = 0;
};

}  // namespace KV520
