// The commands KVOpen reads a token's information with, and the capability test of
// KVEnum.
#pragma once

#include <cstdint>

#include "kv520_32.h"
#include "platform/hid.h"

namespace kv::devlib {

// The 38-byte answer to the device-information command (00 CA 00 00 00 00).
struct DeviceInfo {
  uint8_t bType;          // KV_TOKEN_TYPE
  uint8_t bUnused;
  uint8_t bMajorVersion;  // card-OS version
  uint8_t bMinorVersion;
  uint8_t bAtr[16];
  uint8_t bDate[6];       // year, month, day, hour, minute, second
  uint8_t bSerial[8];
  uint8_t bSpace[4];      // usable space in bytes, little-endian
};
static_assert(sizeof(DeviceInfo) == 38);

// Fills `info` from the first 38 answer bytes. Checks the context first.
uint32_t CmdGetDeviceInfo(KVContext* context, DeviceInfo* info);
// Reads the customer number (00 CC 00 00 00 00): the first four answer bytes, little-endian.
uint32_t CmdGetCustomer(KVContext* context, uint32_t* customer);

// 0 when the device's capabilities can be read and its feature report is 65 or 73
// bytes long; -1 otherwise.
int CheckHidCaps(platform::HidDevice& device);

}  // namespace kv::devlib
