// The card OS's digest buffer: 20 bytes of driver memory, zero at load. The last SHA-1
// final or RSA signature leaves its digest there, and raw and PKCS#1 verification check
// signatures against it.
#pragma once

#include <array>
#include <cstdint>

using CardDigestBuffer = std::array<uint8_t, 20>;
