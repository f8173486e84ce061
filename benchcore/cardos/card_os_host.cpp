// The host interface's one default: random bytes from OpenSSL's generator.
#include "cardos/card_os_host.h"

#include "cardos_crypto/card_random.h"

bool CCardOsHost::RandomBytes(std::span<uint8_t> bytes) { return OpenSslRandomBytes(bytes); }
