// Single DES on 8-byte blocks through OpenSSL, the one DES of the kit: the report cipher
// of the device library and of the emulated token, and the card OS's DES and triple-DES
// calls. Keys are taken as they are (parity bits ignored, weak keys allowed), as the
// token and the card OS do.
#pragma once

#include <cstdint>
#include <memory>

namespace kv::protocol {

inline constexpr std::size_t kDesBlockSize = 8;

// A DES key schedule, wiped when the object ends.
class DesKey {
 public:
  explicit DesKey(const uint8_t* key);
  ~DesKey();
  DesKey(const DesKey&) = delete;
  DesKey& operator=(const DesKey&) = delete;

  // `in` and `out` (8 bytes each) may be the same buffer.
  void Encrypt(const uint8_t* in, uint8_t* out) const;
  void Decrypt(const uint8_t* in, uint8_t* out) const;
  // Two-key triple DES with this key as K1 (and K3) and `k2` as K2: E(K1) D(K2) E(K1) to
  // encrypt, the inverse to decrypt.
  void Encrypt3(const DesKey& k2, const uint8_t* in, uint8_t* out) const;
  void Decrypt3(const DesKey& k2, const uint8_t* in, uint8_t* out) const;

 private:
  struct Schedule;
  std::unique_ptr<Schedule> schedule_;
};

}  // namespace kv::protocol
