// Raw RSA public-key operation on one block, with OpenSSL big numbers.
#include <algorithm>
#include <memory>
#include <openssl/bn.h>

#include "internal/channel_key.h"

namespace kv::devlib {
namespace {

struct BnFree {
  void operator()(BIGNUM* b) const { BN_free(b); }
};
struct BnCtxFree {
  void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

}  // namespace

bool RsaPublicBlock(uint8_t* output, uint32_t* outputLength, const uint8_t* input,
                    uint32_t inputLength, const RsaPublicKey& key) {
  const uint32_t length = (key.bits + 7) / 8;
  if (length == 0 || length > sizeof key.modulus) return false;
  const uint32_t used = std::min<uint32_t>(inputLength, 132);
  Bn m(BN_bin2bn(input + (inputLength - used), static_cast<int>(used), nullptr));
  Bn n(BN_bin2bn(key.modulus, sizeof key.modulus, nullptr));
  Bn e(BN_bin2bn(key.exponent, sizeof key.exponent, nullptr));
  Bn c(BN_new());
  std::unique_ptr<BN_CTX, BnCtxFree> ctx(BN_CTX_new());
  if (!m || !n || !e || !c || !ctx || BN_is_zero(n.get())) return false;
  if (BN_cmp(m.get(), n.get()) >= 0) return false;
  if (!BN_mod_exp(c.get(), m.get(), e.get(), n.get(), ctx.get())) return false;
  if (BN_bn2binpad(c.get(), output, static_cast<int>(length)) != static_cast<int>(length)) return false;
  *outputLength = length;
  return true;
}

}  // namespace kv::devlib
