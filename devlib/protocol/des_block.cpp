// DES through OpenSSL's block interface: the one that takes a key without checking parity
// or weakness, which the token and the card OS need. OpenSSL 3 marks it deprecated, hence
// the suppression in this file only.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "protocol/des_block.h"

#include <cstring>

#include <openssl/crypto.h>
#include <openssl/des.h>

namespace kv::protocol {

struct DesKey::Schedule {
  DES_key_schedule value{};
};

DesKey::DesKey(const uint8_t* key) : schedule_(std::make_unique<Schedule>()) {
  DES_cblock block;
  std::memcpy(block, key, kDesBlockSize);
  DES_set_key_unchecked(&block, &schedule_->value);
  OPENSSL_cleanse(block, sizeof block);
}

DesKey::~DesKey() { OPENSSL_cleanse(&schedule_->value, sizeof schedule_->value); }

namespace {

void Run(const uint8_t* in, uint8_t* out, const DES_key_schedule& schedule, int mode) {
  DES_cblock block;
  std::memcpy(block, in, kDesBlockSize);
  DES_ecb_encrypt(&block, reinterpret_cast<DES_cblock*>(out), const_cast<DES_key_schedule*>(&schedule), mode);
}

void Run3(const uint8_t* in, uint8_t* out, const DES_key_schedule& k1, const DES_key_schedule& k2, int mode) {
  DES_cblock block;
  std::memcpy(block, in, kDesBlockSize);
  DES_ecb3_encrypt(&block, reinterpret_cast<DES_cblock*>(out), const_cast<DES_key_schedule*>(&k1),
                   const_cast<DES_key_schedule*>(&k2), const_cast<DES_key_schedule*>(&k1), mode);
}

}  // namespace

void DesKey::Encrypt(const uint8_t* in, uint8_t* out) const { Run(in, out, schedule_->value, DES_ENCRYPT); }
void DesKey::Decrypt(const uint8_t* in, uint8_t* out) const { Run(in, out, schedule_->value, DES_DECRYPT); }

void DesKey::Encrypt3(const DesKey& k2, const uint8_t* in, uint8_t* out) const {
  Run3(in, out, schedule_->value, k2.schedule_->value, DES_ENCRYPT);
}
void DesKey::Decrypt3(const DesKey& k2, const uint8_t* in, uint8_t* out) const {
  Run3(in, out, schedule_->value, k2.schedule_->value, DES_DECRYPT);
}

}  // namespace kv::protocol
