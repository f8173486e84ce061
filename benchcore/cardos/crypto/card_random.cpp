// Random bytes for _rand.
#include "cardos_crypto/card_random.h"

#include <algorithm>
#include <climits>
#include <vector>

#include <openssl/rand.h>

bool OpenSslRandomBytes(std::span<uint8_t> out) {
  // RAND_bytes takes an int count, so spans longer than INT_MAX are refused.
  if (out.size() > INT_MAX) return false;
  return RAND_bytes(out.data(), static_cast<int>(out.size())) == 1;
}

KV520::VfsResult CardRandBytes(const RandomByteSource& source, std::span<uint8_t> out) {
  // Bytes are drawn into a scratch vector first, so out stays unchanged when the source is empty
  // or fails.
  std::vector<uint8_t> drawn(out.size());
  if (!source || !source(drawn)) return KV520::VFS_E_UNKNOWN;
  std::copy(drawn.begin(), drawn.end(), out.begin());
  return KV520::VFS_OK;
}
