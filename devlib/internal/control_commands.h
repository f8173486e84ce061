// The card commands behind KVControl's codes (besides device information CA and customer
// number CC). Each checks the context first and builds its command in a zeroed buffer.
#pragma once

#include <array>
#include <cstdint>

#include "kv520_32.h"

namespace kv::devlib {

// 00 50 P1 P2 00 00: P1 1 on, 2 off, 3 blink; P2 the blink parameter.
uint32_t CmdLed(KVContext* context, uint8_t p1, uint8_t p2);
// 00 25 00 00 n 00 and the n ATR bytes (1 to 16; others: KV_E_INVALID_PARAMETER).
uint32_t CmdSetAtr(KVContext* context, const uint8_t* atr, uint32_t n);
// 00 E3 00 00 00 00.
uint32_t CmdReset(KVContext* context);
// 00 CD 00 00 00 00: three 32-bit little-endian values, the second the current
// directory's free space.
uint32_t CmdGetDirectoryInfo(KVContext* context, std::array<uint32_t, 3>* values);
// 00 CE ID-low ID-high 00 00: the file's size (16-bit little-endian) and type.
uint32_t CmdGetFileInfo(KVContext* context, uint16_t fileId, uint16_t* size, uint8_t* type);
// 00 C5 00 00 00 00: 36 bytes, nine 32-bit little-endian integers.
uint32_t CmdGetClock(KVContext* context, std::array<uint8_t, 36>* clock);
// 00 CB 00 00 n-high n-low and the seed (1 to 256 bytes; others: KV_E_INVALID_PARAMETER).
uint32_t CmdSetCustomer(KVContext* context, const uint8_t* seed, uint32_t n);
// 00 E7 type 00 00 00.
uint32_t CmdSetDeviceType(KVContext* context, uint8_t type);

}  // namespace kv::devlib
