// SHA-1 on a context that a token program keeps in 8051 memory (92 bytes). Its 32-bit
// words are little-endian, unlike every other multi-byte value of the card-OS interface:
//
//   offset  size  field
//        0    20  chaining values h0-h4
//       20     4  bits hashed so far, low 32 bits (the high 32 bits are not kept)
//       24     1  bytes waiting in the block buffer, 0-63
//       25    64  block buffer
//       89     3  unused: never written
//
// Each step rebuilds an OpenSSL context from these bytes, runs, and stores it back.
#pragma once

#include <cstdint>
#include <span>

#include <openssl/sha.h>

#include "cardos_crypto/digest_buffer.h"
#include "vfs/vfs_result.h"

constexpr uint32_t kSha1TargetContextSize = 92;
constexpr uint32_t kSha1DigestSize = 20;

using Sha1TargetContext = std::span<uint8_t, kSha1TargetContextSize>;

// Writes bytes 0-88 of the target layout; bytes 89-91 are left as they are.
void Sha1CtxToTarget(const SHA_CTX& context, Sha1TargetContext target);
// Rebuilds a context (high bit count 0). False, and the context untouched, when the
// waiting-byte count is 64 or more: such bytes never came from a SHA-1 step.
bool Sha1CtxFromTarget(std::span<const uint8_t, kSha1TargetContextSize> target, SHA_CTX& context);

// _sha1_init: a fresh context over the 92 bytes (bytes 89-91 kept).
KV520::VfsResult TargetSha1Init(Sha1TargetContext context);
// _sha1_update: hashes `data` into the context. VFS_E_INVALID_LENGTH when the byte count
// would reach 2^29 (the kept 32-bit bit count would overflow); VFS_E_SHA1 for a context
// that cannot be rebuilt or a failing step. On failure the context bytes are unchanged.
KV520::VfsResult TargetSha1Update(Sha1TargetContext context, std::span<const uint8_t> data);
// _sha1_final: finishes a copy of the context into `digest`; the context bytes are not
// changed. VFS_E_SHA1 (and `digest` unchanged) for a context that cannot be rebuilt.
KV520::VfsResult TargetSha1Final(std::span<const uint8_t, kSha1TargetContextSize> context,
                                 CardDigestBuffer& digest);
