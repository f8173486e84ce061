// The channel key pair's private half, over OpenSSL EVP (raw RSA without padding).
#include "emulator/token_private_key.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include "platform/regular_file.h"

namespace kv::emulator {
namespace {

struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct PkeyCtxFree {
  void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
struct BnFree {
  void operator()(BIGNUM* b) const { BN_free(b); }
};
struct FileClose {
  void operator()(FILE* f) const { std::fclose(f); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

Bn GetBn(EVP_PKEY* key, const char* name) {
  BIGNUM* out = nullptr;
  if (EVP_PKEY_get_bn_param(key, name, &out) != 1) return nullptr;
  return Bn(out);
}

std::vector<uint8_t> Bytes(const BIGNUM* b, size_t length) {
  std::vector<uint8_t> out(length);
  BN_bn2binpad(b, out.data(), static_cast<int>(length));
  return out;
}

}  // namespace

struct TokenPrivateKey::Impl {
  std::unique_ptr<EVP_PKEY, PkeyFree> key;
  Bn n, e;
  size_t bytes = 0;
};

TokenPrivateKey::TokenPrivateKey(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TokenPrivateKey::TokenPrivateKey(TokenPrivateKey&&) noexcept = default;
TokenPrivateKey& TokenPrivateKey::operator=(TokenPrivateKey&&) noexcept = default;
TokenPrivateKey::~TokenPrivateKey() = default;

TokenPrivateKey TokenPrivateKey::Load(const std::filesystem::path& pemFile) {
  platform::RegularFile opened = platform::OpenRegularFile(pemFile);
  if (!opened) {
    // A folder is refused as any other file that is not one to read.
    const std::string reason = opened.error == EISDIR ? platform::kNotRegularFile : opened.reason;
    throw TokenKeyError("cannot read the key file " + pemFile.string() + ": " + reason);
  }
  std::unique_ptr<FILE, FileClose> file(platform::ReadingStream(std::move(opened)));
  if (!file) throw TokenKeyError("cannot read the key file " + pemFile.string() + ": " + std::strerror(errno));
  auto impl = std::make_unique<Impl>();
  impl->key.reset(PEM_read_PrivateKey(file.get(), nullptr, nullptr, nullptr));
  if (!impl->key || EVP_PKEY_get_base_id(impl->key.get()) != EVP_PKEY_RSA)
    throw TokenKeyError("the key file " + pemFile.string() + " holds no RSA private key in PEM form");
  impl->n = GetBn(impl->key.get(), OSSL_PKEY_PARAM_RSA_N);
  impl->e = GetBn(impl->key.get(), OSSL_PKEY_PARAM_RSA_E);
  if (!impl->n || !impl->e) throw TokenKeyError("the key file " + pemFile.string() + " has no modulus");
  impl->bytes = static_cast<size_t>(BN_num_bytes(impl->n.get()));
  return TokenPrivateKey(std::move(impl));
}

size_t TokenPrivateKey::ModulusBytes() const { return impl_->bytes; }

std::vector<uint8_t> TokenPrivateKey::Modulus() const { return Bytes(impl_->n.get(), impl_->bytes); }

std::vector<uint8_t> TokenPrivateKey::PublicExponent() const {
  return Bytes(impl_->e.get(), static_cast<size_t>(BN_num_bytes(impl_->e.get())));
}

bool TokenPrivateKey::BelowModulus(std::span<const uint8_t> block) const {
  Bn m(BN_bin2bn(block.data(), static_cast<int>(block.size()), nullptr));
  return m && BN_cmp(m.get(), impl_->n.get()) < 0;
}

std::optional<std::vector<uint8_t>> TokenPrivateKey::PrivateTransform(std::span<const uint8_t> block) const {
  if (block.size() != impl_->bytes || !BelowModulus(block)) return std::nullopt;
  std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new(impl_->key.get(), nullptr));
  if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_NO_PADDING) != 1)
    return std::nullopt;
  std::vector<uint8_t> out(impl_->bytes);
  size_t length = out.size();
  if (EVP_PKEY_decrypt(ctx.get(), out.data(), &length, block.data(), block.size()) != 1) return std::nullopt;
  if (length != impl_->bytes) {  // OpenSSL may strip leading zeros: right-align
    out.insert(out.begin(), impl_->bytes - length, 0);
    out.resize(impl_->bytes);
  }
  return out;
}

}  // namespace kv::emulator
