// Random bytes for the card-OS call _rand, drawn from a source the host supplies: OpenSSL's
// generator in the debug driver, a fixed sequence in tests.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "vfs/vfs_result.h"

// Fills the whole span; false when the source could not deliver.
using RandomByteSource = std::function<bool(std::span<uint8_t>)>;

// The cryptographic source: OpenSSL's RAND_bytes.
bool OpenSslRandomBytes(std::span<uint8_t> out);

// _rand: fills `out` (the count from the slot, 0-255) from the source. A source that
// fails answers VFS_E_UNKNOWN and leaves `out` unchanged: the program must not be handed
// bytes that only look random. Checking the destination pointer (status 3) is the
// caller's part, as for every call that writes 8051 memory.
KV520::VfsResult CardRandBytes(const RandomByteSource& source, std::span<uint8_t> out);
