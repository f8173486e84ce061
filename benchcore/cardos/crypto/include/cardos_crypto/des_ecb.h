// DES and two-key triple DES in ECB mode over a card-OS data buffer, in place.
#pragma once

#include <cstdint>
#include <span>

#include "vfs/vfs_result.h"

// Both calls read 16 key bytes; single DES uses the first 8.
constexpr uint32_t kDesKeyBufferSize = 16;
// Longest data buffer: the largest multiple of the block size a one-byte length can name.
constexpr uint32_t kDesMaxLength = 248;

enum class DesDirection : uint8_t { Decrypt = 0, Encrypt = 1 };

// Processes data.size() bytes block by block with key bytes 0-7. Keys are used as they
// are: parity bits are ignored and weak keys accepted. A length of 0, above 248 or not a
// multiple of 8 answers VFS_E_INVALID_LENGTH and leaves the data unchanged.
KV520::VfsResult DesEcb(std::span<const uint8_t, kDesKeyBufferSize> key, std::span<uint8_t> data,
                        DesDirection direction);

// The same with encrypt-decrypt-encrypt: key 1 = bytes 0-7, key 2 = bytes 8-15, key 1
// again as the third key.
KV520::VfsResult TdesEcb(std::span<const uint8_t, kDesKeyBufferSize> key, std::span<uint8_t> data,
                         DesDirection direction);
