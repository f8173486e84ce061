// SHA-1 steps on the 92-byte context of 8051 memory. OpenSSL's SHA_CTX is the only way to
// resume a hash from saved chaining values, and its functions are deprecated in OpenSSL 3,
// hence the suppression in this file only.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "cardos_crypto/target_sha1.h"

#include <cstring>

#include <openssl/crypto.h>

#include "target_words.h"

using KV520::VfsResult;

namespace {

constexpr size_t kChainOffset = 0;
constexpr size_t kBitCountOffset = 20;
constexpr size_t kWaitingOffset = 24;
constexpr size_t kBlockOffset = 25;
constexpr size_t kBlockSize = 64;
// The bit count keeps 32 bits, so at most 2^29 - 1 bytes can be hashed.
constexpr uint64_t kByteLimit = uint64_t{1} << 29;

// A context wiped when it goes out of scope.
struct Sha1Context {
  SHA_CTX value{};
  Sha1Context() = default;
  Sha1Context(const Sha1Context&) = delete;
  Sha1Context& operator=(const Sha1Context&) = delete;
  ~Sha1Context() { OPENSSL_cleanse(&value, sizeof value); }
};

}  // namespace

void Sha1CtxToTarget(const SHA_CTX& context, Sha1TargetContext target) {
  const uint32_t chain[5] = {context.h0, context.h1, context.h2, context.h3, context.h4};
  for (size_t i = 0; i < 5; ++i) StoreLittleEndian32(chain[i], target.data() + kChainOffset + 4 * i);
  StoreLittleEndian32(context.Nl, target.data() + kBitCountOffset);
  target[kWaitingOffset] = static_cast<uint8_t>(context.num);
  std::memcpy(target.data() + kBlockOffset, context.data, kBlockSize);
}

bool Sha1CtxFromTarget(std::span<const uint8_t, kSha1TargetContextSize> target, SHA_CTX& context) {
  static_assert(sizeof(SHA_CTX::data) == kBlockSize);
  if (target[kWaitingOffset] >= kBlockSize) return false;
  std::memset(&context, 0, sizeof context);
  const uint8_t* chain = target.data() + kChainOffset;
  context.h0 = LoadLittleEndian32(chain);
  context.h1 = LoadLittleEndian32(chain + 4);
  context.h2 = LoadLittleEndian32(chain + 8);
  context.h3 = LoadLittleEndian32(chain + 12);
  context.h4 = LoadLittleEndian32(chain + 16);
  context.Nl = LoadLittleEndian32(target.data() + kBitCountOffset);
  context.Nh = 0;
  context.num = target[kWaitingOffset];
  std::memcpy(context.data, target.data() + kBlockOffset, kBlockSize);
  return true;
}

VfsResult TargetSha1Init(Sha1TargetContext context) {
  Sha1Context fresh;
  if (SHA1_Init(&fresh.value) != 1) return KV520::VFS_E_SHA1;
  Sha1CtxToTarget(fresh.value, context);
  return KV520::VFS_OK;
}

VfsResult TargetSha1Update(Sha1TargetContext context, std::span<const uint8_t> data) {
  Sha1Context work;
  if (!Sha1CtxFromTarget(context, work.value)) return KV520::VFS_E_SHA1;
  if ((work.value.Nl >> 3) + uint64_t{data.size()} >= kByteLimit) return KV520::VFS_E_INVALID_LENGTH;
  if (SHA1_Update(&work.value, data.data(), data.size()) != 1) return KV520::VFS_E_SHA1;
  Sha1CtxToTarget(work.value, context);
  return KV520::VFS_OK;
}

VfsResult TargetSha1Final(std::span<const uint8_t, kSha1TargetContextSize> context, CardDigestBuffer& digest) {
  static_assert(sizeof(CardDigestBuffer) == kSha1DigestSize);
  Sha1Context work;
  if (!Sha1CtxFromTarget(context, work.value)) return KV520::VFS_E_SHA1;
  CardDigestBuffer result{};
  if (SHA1_Final(result.data(), &work.value) != 1) return KV520::VFS_E_SHA1;
  digest = result;
  return KV520::VFS_OK;
}
