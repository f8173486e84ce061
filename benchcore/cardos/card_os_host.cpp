// The host interface's one default: random bytes from OpenSSL.
#include "cardos/card_os_host.h"

#include <openssl/rand.h>

#include <climits>

bool CCardOsHost::RandomBytes(std::span<uint8_t> bytes) {
  if (bytes.empty()) return true;
  if (bytes.size() > static_cast<size_t>(INT_MAX)) return false;
  return RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) == 1;
}
