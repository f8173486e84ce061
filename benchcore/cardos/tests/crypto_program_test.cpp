// An SDCC-built token program that uses every cryptographic call through the SDK, run
// to its _exit; its results are checked against OpenSSL.
#include <gtest/gtest.h>

#include <memory>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include "hex_bytes.h"
#include "token_run.h"

namespace {

using cardos_test::ErrorLine;
using cardos_test::TokenRun;

struct PkeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct PkeyCtxDeleter {
  void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
struct BnDeleter {
  void operator()(BIGNUM* bn) const { BN_free(bn); }
};
struct ParamBldDeleter {
  void operator()(OSSL_PARAM_BLD* bld) const { OSSL_PARAM_BLD_free(bld); }
};
struct ParamDeleter {
  void operator()(OSSL_PARAM* params) const { OSSL_PARAM_free(params); }
};

// The value of the key-file item at `offset` (tag 2 bytes, length 2 bytes big-endian),
// and the offset after it.
Bytes ItemValue(const Bytes& file, size_t& offset) {
  const size_t length = static_cast<size_t>(file.at(offset + 2) << 8 | file.at(offset + 3));
  const Bytes value(file.begin() + static_cast<std::ptrdiff_t>(offset + 4),
                    file.begin() + static_cast<std::ptrdiff_t>(offset + 4 + length));
  offset += 4 + length;
  return value;
}

// An OpenSSL key from a public-key file: the modulus item, then the exponent item.
std::unique_ptr<EVP_PKEY, PkeyDeleter> PublicKeyOfFile(const Bytes& file) {
  size_t offset = 0;
  const Bytes modulus = ItemValue(file, offset);
  const Bytes exponent = ItemValue(file, offset);
  std::unique_ptr<BIGNUM, BnDeleter> n(BN_bin2bn(modulus.data(), static_cast<int>(modulus.size()), nullptr));
  std::unique_ptr<BIGNUM, BnDeleter> e(BN_bin2bn(exponent.data(), static_cast<int>(exponent.size()), nullptr));
  std::unique_ptr<OSSL_PARAM_BLD, ParamBldDeleter> build(OSSL_PARAM_BLD_new());
  OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_N, n.get());
  OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_E, e.get());
  std::unique_ptr<OSSL_PARAM, ParamDeleter> params(OSSL_PARAM_BLD_to_param(build.get()));
  std::unique_ptr<EVP_PKEY_CTX, PkeyCtxDeleter> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  EVP_PKEY* key = nullptr;
  EXPECT_EQ(EVP_PKEY_fromdata_init(ctx.get()), 1);
  EXPECT_EQ(EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()), 1);
  return std::unique_ptr<EVP_PKEY, PkeyDeleter>(key);
}

// OpenSSL's verification of a PKCS#1 v1.5 SHA-1 signature of `digest`.
bool OpenSslAccepts(EVP_PKEY* key, const Bytes& digest, const Bytes& signature) {
  std::unique_ptr<EVP_PKEY_CTX, PkeyCtxDeleter> ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
  return EVP_PKEY_verify_init(ctx.get()) == 1 && EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) == 1 &&
         EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_sha1()) == 1 &&
         EVP_PKEY_verify(ctx.get(), signature.data(), signature.size(), digest.data(), digest.size()) == 1;
}

Bytes Digest(const EVP_MD* md, const Bytes& data) {
  Bytes digest(EVP_MD_get_size(md));
  EXPECT_EQ(EVP_Digest(data.data(), data.size(), digest.data(), nullptr, md, nullptr), 1);
  return digest;
}

Bytes TwoKeyTripleDes(const Bytes& key, const Bytes& plain) {
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  Bytes out(plain.size());
  int length = 0;
  EXPECT_EQ(EVP_EncryptInit_ex(ctx.get(), EVP_des_ede_ecb(), nullptr, key.data(), nullptr), 1);
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  EXPECT_EQ(EVP_EncryptUpdate(ctx.get(), out.data(), &length, plain.data(), static_cast<int>(plain.size())), 1);
  return out;
}

Bytes Join(Bytes first, const Bytes& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

Bytes Counting(uint8_t first, size_t count) {
  Bytes bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(first + i);
  return bytes;
}

TEST(TokenPrograms, CryptographicCallsFromAnSdccProgram) {
  TokenRun t("crypto_program");
  t.host.countingRandomFrom = 0x20;
  const CardProgramRun run = t.Run();
  ASSERT_TRUE(run.exited) << "no _exit after " << run.instructions << " instructions";

  // DES x4, DES of 7 bytes; SHA-1 x5; MD5 x5; key pair, sign, verify, raw encrypt and
  // decrypt, PKCS#1 encryption of 54 and of 53 bytes, decrypt; random bytes into XDATA
  // and into program memory.
  EXPECT_EQ(t.Xdata(0x0400, 25), (Bytes{0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 3}));
  EXPECT_EQ(t.host.lines,
            (std::vector<std::string>{ErrorLine("des function", "无效的长度"), ErrorLine("rsa functions", "无效的长度")}));

  const Bytes key = HexBytes("133457799BBCDFF1 0E329232EA6D0D73");
  const Bytes plain = HexBytes("0123456789ABCDEF");
  EXPECT_EQ(t.Xdata(0x0420, 8), HexBytes("85E813540F0AB405"));
  EXPECT_EQ(t.Xdata(0x0428, 16), TwoKeyTripleDes(key, Counting(0, 16)));
  EXPECT_EQ(t.Xdata(0x0620, 24), Join(plain, Counting(0, 16)));

  Bytes message(200);
  for (size_t i = 0; i < message.size(); ++i) message[i] = static_cast<uint8_t>(i * 7 + 3);
  EXPECT_EQ(t.Xdata(0x0440, 200), message);
  const Bytes sha1 = Digest(EVP_sha1(), message);
  EXPECT_EQ(t.Xdata(0x0510, 20), sha1);
  EXPECT_EQ(t.Xdata(0x0530, 16), Digest(EVP_md5(), message));

  // The key pair the program generated lies in its folder.
  const KV520::CFileHeader* publicFile = t.card.FindFile(0x0101);
  ASSERT_NE(publicFile, nullptr);
  ASSERT_NE(t.card.FindFile(0x0102), nullptr);
  const Bytes publicKeyFile(publicFile->GetData(), publicFile->GetData() + publicFile->GetSize());
  const auto publicKey = PublicKeyOfFile(publicKeyFile);
  ASSERT_NE(publicKey, nullptr);
  EXPECT_TRUE(OpenSslAccepts(publicKey.get(), sha1, t.Xdata(0x0540, 64)));

  EXPECT_EQ(t.Xdata(0x0580, 64), Join(Bytes(54, 0), Counting(0xA0, 10)));
  EXPECT_EQ(t.Xdata(0x05C0, 54), Join(Bytes{53}, Counting(0xC0, 53)));
  EXPECT_EQ(t.Xdata(0x0600, 16), Counting(0x20, 16));
}

}  // namespace
