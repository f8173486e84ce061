// MD5 steps on the 88-byte context of 8051 memory. OpenSSL's MD5_CTX is the only way to
// resume a hash from saved chaining values, and its functions are deprecated in OpenSSL 3,
// hence the suppression in this file only.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "cardos_crypto/target_md5.h"

#include <cstring>

#include <openssl/crypto.h>

#include "target_words.h"

using KV520::VfsResult;

namespace {

// Layout of the target context: four chaining words at 0, the 32-bit bit count at 16, the count of
// waiting bytes at 20, and the 64-byte partial block at 21 to 84. Bytes 85 to 87 are neither read
// nor written here.
constexpr size_t kChainOffset = 0;
constexpr size_t kBitCountOffset = 16;
constexpr size_t kWaitingOffset = 20;
constexpr size_t kBlockOffset = 21;
constexpr size_t kBlockSize = 64;

// A context wiped when it goes out of scope.
struct Md5Context {
  MD5_CTX value{};
  Md5Context() = default;
  Md5Context(const Md5Context&) = delete;
  Md5Context& operator=(const Md5Context&) = delete;
  ~Md5Context() { OPENSSL_cleanse(&value, sizeof value); }
};

}  // namespace

// Only Nl is stored, so the bit count kept in target memory is its low 32 bits; Nh is dropped.
void Md5CtxToTarget(const MD5_CTX& context, Md5TargetContext target) {
  const uint32_t chain[4] = {context.A, context.B, context.C, context.D};
  for (size_t i = 0; i < 4; ++i) StoreLittleEndian32(chain[i], target.data() + kChainOffset + 4 * i);
  StoreLittleEndian32(context.Nl, target.data() + kBitCountOffset);
  target[kWaitingOffset] = static_cast<uint8_t>(context.num);
  std::memcpy(target.data() + kBlockOffset, context.data, kBlockSize);
}

bool Md5CtxFromTarget(std::span<const uint8_t, kMd5TargetContextSize> target, MD5_CTX& context) {
  static_assert(sizeof(MD5_CTX::data) == kBlockSize);
  // The waiting count indexes the partial block, so 64 or more is refused before `context` is
  // touched.
  if (target[kWaitingOffset] >= kBlockSize) return false;
  std::memset(&context, 0, sizeof context);
  const uint8_t* chain = target.data() + kChainOffset;
  context.A = LoadLittleEndian32(chain);
  context.B = LoadLittleEndian32(chain + 4);
  context.C = LoadLittleEndian32(chain + 8);
  context.D = LoadLittleEndian32(chain + 12);
  context.Nl = LoadLittleEndian32(target.data() + kBitCountOffset);
  context.Nh = 0;
  context.num = target[kWaitingOffset];
  std::memcpy(context.data, target.data() + kBlockOffset, kBlockSize);
  return true;
}

VfsResult TargetMd5Init(Md5TargetContext context) {
  Md5Context fresh;
  if (MD5_Init(&fresh.value) != 1) return KV520::VFS_E_MD5;
  Md5CtxToTarget(fresh.value, context);
  return KV520::VFS_OK;
}

// Each update loads the stored context, hashes, and stores it back only on success, so a failure
// leaves target memory as it was.
VfsResult TargetMd5Update(Md5TargetContext context, std::span<const uint8_t> data) {
  Md5Context work;
  if (!Md5CtxFromTarget(context, work.value)) return KV520::VFS_E_MD5;
  if (MD5_Update(&work.value, data.data(), data.size()) != 1) return KV520::VFS_E_MD5;
  Md5CtxToTarget(work.value, context);
  return KV520::VFS_OK;
}

// The context is only read, so the same stored state can be finalised again; `digest` is written
// only on success.
VfsResult TargetMd5Final(std::span<const uint8_t, kMd5TargetContextSize> context, Md5Digest& digest) {
  Md5Context work;
  if (!Md5CtxFromTarget(context, work.value)) return KV520::VFS_E_MD5;
  Md5Digest result{};
  if (MD5_Final(result.data(), &work.value) != 1) return KV520::VFS_E_MD5;
  digest = result;
  return KV520::VFS_OK;
}
