// RSA public-key operations through OpenSSL's EVP interface.
#include "rsa_public_operation.h"

#include <openssl/core_names.h>
#include <openssl/rsa.h>

#include "openssl_owners.h"

namespace {

// BN_num_bytes counts only significant bytes, so a modulus with a leading zero byte gives k - 1
// and the key is refused for a k-byte buffer.
bool FillsKeyLength(const RsaPublicKey& key, size_t k) {
  return key.n && key.e && static_cast<size_t>(BN_num_bytes(key.n.get())) == k;
}

// Packs n and e into an OSSL_PARAM array and has OpenSSL build a public-only RSA key from it. Any
// failed step returns null, and the owner types free what was made.
PkeyPtr BuildKey(const RsaPublicKey& key) {
  const ParamBuildPtr build(OSSL_PARAM_BLD_new());
  if (!build || OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_N, key.n.get()) != 1 ||
      OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_E, key.e.get()) != 1) {
    return nullptr;
  }
  const ParamsPtr params(OSSL_PARAM_BLD_to_param(build.get()));
  const PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1) return nullptr;
  EVP_PKEY* built = nullptr;
  if (EVP_PKEY_fromdata(ctx.get(), &built, EVP_PKEY_PUBLIC_KEY, params.get()) != 1) return nullptr;
  return PkeyPtr(built);
}

// An operation context for the key, or null.
PkeyCtxPtr ContextFor(const RsaPublicKey& key, PkeyPtr& holder) {
  // `holder` belongs to the caller, so the key stays alive alongside the returned context for the
  // whole operation.
  holder = BuildKey(key);
  if (!holder) return nullptr;
  return PkeyCtxPtr(EVP_PKEY_CTX_new_from_pkey(nullptr, holder.get(), nullptr));
}

}  // namespace

bool RsaPublicEncryptBlock(const RsaPublicKey& key, RsaPadding padding, std::span<const uint8_t> input,
                           std::span<uint8_t> out) {
  if (!FillsKeyLength(key, out.size())) return false;
  PkeyPtr pkey;
  const PkeyCtxPtr ctx = ContextFor(key, pkey);
  // Any padding other than Pkcs1 means no padding.
  const int mode = padding == RsaPadding::Pkcs1 ? RSA_PKCS1_PADDING : RSA_NO_PADDING;
  if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), mode) != 1) {
    return false;
  }
  // length goes in as the room in `out` and comes back as the bytes written; anything but exactly
  // k counts as failure.
  size_t length = out.size();
  return EVP_PKEY_encrypt(ctx.get(), out.data(), &length, input.data(), input.size()) == 1 && length == out.size();
}

bool RsaPublicRecoverRaw(const RsaPublicKey& key, std::span<const uint8_t> signature, std::span<uint8_t> out) {
  if (!FillsKeyLength(key, out.size()) || signature.size() != out.size()) return false;
  PkeyPtr pkey;
  const PkeyCtxPtr ctx = ContextFor(key, pkey);
  if (!ctx || EVP_PKEY_verify_recover_init(ctx.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_NO_PADDING) != 1) {
    return false;
  }
  size_t length = out.size();
  return EVP_PKEY_verify_recover(ctx.get(), out.data(), &length, signature.data(), signature.size()) == 1 &&
         length == out.size();
}

bool RsaVerifySha1(const RsaPublicKey& key, std::span<const uint8_t, 20> digest,
                   std::span<const uint8_t> signature) {
  // The signature's length is checked against the modulus, while the digest is fixed at 20 bytes
  // by its type.
  if (!FillsKeyLength(key, signature.size())) return false;
  PkeyPtr pkey;
  const PkeyCtxPtr ctx = ContextFor(key, pkey);
  if (!ctx || EVP_PKEY_verify_init(ctx.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
      EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_sha1()) != 1) {
    return false;
  }
  // EVP_PKEY_verify gives 1 only for a matching signature; 0 for a mismatch and negative values
  // for errors both read as false.
  return EVP_PKEY_verify(ctx.get(), signature.data(), signature.size(), digest.data(), digest.size()) == 1;
}
