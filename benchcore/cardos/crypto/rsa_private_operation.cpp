// The RSA private-key operation with OpenSSL's big numbers. The exponentiations use
// OpenSSL's constant-time Montgomery ladder, and the key numbers carry the constant-time
// flag, so the time taken does not depend on the private numbers.
#include "rsa_private_operation.h"

#include "openssl_owners.h"

namespace {

// Frames a BN_CTX_start/BN_CTX_end pair.
class CtxFrame {
 public:
  explicit CtxFrame(BN_CTX* ctx) : m_ctx(ctx) { BN_CTX_start(ctx); }
  CtxFrame(const CtxFrame&) = delete;
  CtxFrame& operator=(const CtxFrame&) = delete;
  ~CtxFrame() { BN_CTX_end(m_ctx); }
  // A temporary of the frame; every one here holds secret values.
  BIGNUM* Get() {
    BIGNUM* bn = BN_CTX_get(m_ctx);
    if (bn != nullptr) BN_set_flags(bn, BN_FLG_CONSTTIME);
    return bn;
  }

 private:
  BN_CTX* m_ctx;
};

// result = c^d mod n with n odd.
bool ExponentForm(const RsaPrivateKey& key, const BIGNUM* c, BIGNUM* result, BN_CTX* ctx) {
  return BN_mod_exp_mont_consttime(result, c, key.d.get(), key.n.get(), ctx, nullptr) == 1;
}

// result = m2 + q x ((m1 - m2) x q^-1 mod p), with m1 = c^dP mod p and m2 = c^dQ mod q.
bool CrtForm(const RsaPrivateKey& key, const BIGNUM* c, BIGNUM* result, BN_CTX* ctx) {
  CtxFrame frame(ctx);
  BIGNUM* reduced = frame.Get();
  BIGNUM* m1 = frame.Get();
  BIGNUM* m2 = frame.Get();
  BIGNUM* h = frame.Get();
  if (h == nullptr) return false;
  return BN_nnmod(reduced, c, key.p.get(), ctx) == 1 &&
         BN_mod_exp_mont_consttime(m1, reduced, key.dmp1.get(), key.p.get(), ctx, nullptr) == 1 &&
         BN_nnmod(reduced, c, key.q.get(), ctx) == 1 &&
         BN_mod_exp_mont_consttime(m2, reduced, key.dmq1.get(), key.q.get(), ctx, nullptr) == 1 &&
         BN_mod_sub(h, m1, m2, key.p.get(), ctx) == 1 &&
         BN_mod_mul(h, h, key.iqmp.get(), key.p.get(), ctx) == 1 &&
         BN_mul(result, h, key.q.get(), ctx) == 1 && BN_add(result, result, m2) == 1;
}

}  // namespace

bool RsaPrivateOperation(const RsaPrivateKey& key, std::span<const uint8_t> block, std::span<uint8_t> out) {
  const size_t k = out.size();
  if (!key.n || block.size() != k || static_cast<size_t>(BN_num_bytes(key.n.get())) != k) return false;
  if (key.IsCrtForm() ? !(key.q && key.dmp1 && key.dmq1 && key.iqmp) : !key.d) return false;
  // Secure when the process set up OpenSSL's secure heap, ordinary otherwise.
  const BnCtxPtr ctx(BN_CTX_secure_new());
  if (!ctx) return false;
  CtxFrame frame(ctx.get());
  BIGNUM* c = frame.Get();
  BIGNUM* result = frame.Get();
  if (result == nullptr || BN_bin2bn(block.data(), static_cast<int>(k), c) == nullptr) return false;
  if (BN_ucmp(c, key.n.get()) >= 0) return false;
  const bool done = key.IsCrtForm() ? CrtForm(key, c, result, ctx.get()) : ExponentForm(key, c, result, ctx.get());
  if (!done) return false;
  const bool written = BN_bn2binpad(result, out.data(), static_cast<int>(k)) == static_cast<int>(k);
  BN_clear(result);
  return written;
}
