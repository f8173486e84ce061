// MD5 on a context that a token program keeps in 8051 memory (88 bytes), with the same
// conventions as the SHA-1 context (little-endian words, 32-bit bit count):
//
//   offset  size  field
//        0    16  chaining values A, B, C, D
//       16     4  bits hashed so far, low 32 bits
//       20     1  bytes waiting in the block buffer, 0-63
//       21    64  block buffer
//       85     3  unused: never written
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include <openssl/md5.h>

#include "vfs/vfs_result.h"

constexpr uint32_t kMd5TargetContextSize = 88;
constexpr uint32_t kMd5DigestSize = 16;

using Md5TargetContext = std::span<uint8_t, kMd5TargetContextSize>;
using Md5Digest = std::array<uint8_t, kMd5DigestSize>;

// Writes bytes 0-84 of the target layout; bytes 85-87 are left as they are.
void Md5CtxToTarget(const MD5_CTX& context, Md5TargetContext target);
// Rebuilds a context; false, and the context untouched, for a waiting-byte count of 64
// or more.
bool Md5CtxFromTarget(std::span<const uint8_t, kMd5TargetContextSize> target, MD5_CTX& context);

// _md5_init, _md5_update, _md5_final. Unlike SHA-1 there is no length limit: the bit count
// simply keeps its low 32 bits. VFS_E_MD5 for a context that cannot be rebuilt or a
// failing step; on failure nothing is changed.
KV520::VfsResult TargetMd5Init(Md5TargetContext context);
KV520::VfsResult TargetMd5Update(Md5TargetContext context, std::span<const uint8_t> data);
KV520::VfsResult TargetMd5Final(std::span<const uint8_t, kMd5TargetContextSize> context, Md5Digest& digest);
