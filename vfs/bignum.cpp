// Big-number helpers over OpenSSL.
#include "vfs/bignum.h"

namespace KV520 {
namespace {

// Frees the context when the owning pointer goes out of scope, so each early return in BnMultiply
// releases it.
struct BnCtxDeleter {
  void operator()(BN_CTX* ctx) const { BN_CTX_free(ctx); }
};

}  // namespace

// Returns a newly allocated product of a and b, or null when the context, the result or the
// multiplication fails.
BignumPtr BnMultiply(const BIGNUM* a, const BIGNUM* b) {
  const std::unique_ptr<BN_CTX, BnCtxDeleter> ctx(BN_CTX_new());
  if (!ctx) return nullptr;
  BignumPtr product(BN_new());
  if (!product) return nullptr;
  BN_CTX_start(ctx.get());
  const bool ok = BN_mul(product.get(), a, b, ctx.get()) == 1;
  BN_CTX_end(ctx.get());
  return ok ? std::move(product) : nullptr;
}

}  // namespace KV520
