// The device calls the pages make, as a table of functions. The program uses the table of
// libkv520_32.so (RealDevice); a test may wrap single entries to watch the calls or to play
// a token answer the emulated token cannot give.
#pragma once

#include <cstdint>
#include <functional>

#include "kv520_32.h"

namespace kv::tokenforge {

struct DeviceApi {
  std::function<uint32_t(KVContext*, uint32_t*)> Enum;
  std::function<uint32_t(KVContext*)> Open;
  std::function<uint32_t(KVContext*)> Close;
  std::function<uint32_t(KVContext*, const char*)> ChangeDir;
  std::function<uint32_t(KVContext*, const char*, uint32_t, uint32_t)> CreateFile;
  std::function<uint32_t(KVContext*, const char*, uint32_t, const uint8_t*, uint32_t)> WriteFile;
  std::function<uint32_t(KVContext*, const char*, const uint8_t*, uint32_t, uint8_t*, uint32_t, uint32_t*)> Execute;
  std::function<uint32_t(KVContext*, const uint8_t*, uint32_t, uint32_t)> VerifyPin;
  std::function<uint32_t(KVContext*, const uint8_t*, uint32_t, const uint8_t*, uint32_t, uint32_t, uint32_t)>
      ChangePin;
  std::function<uint32_t(KVContext*, uint32_t, uint32_t, const char*, const char*, uint8_t*, uint32_t*, uint8_t*,
                         uint32_t*)>
      GenRsaKey;
  std::function<uint32_t(KVContext*, uint32_t, const uint8_t*, uint32_t, uint8_t*, uint32_t, uint32_t*)> Control;
};

// The functions of the device library.
const DeviceApi& RealDevice();

// The developer-PIN prompt the download and key pages run on the open token: 0 when the
// token accepted the PIN, KV_E_DEVPIN_NOT_CHECK when the user cancelled, otherwise the
// verification's result.
using DevPinPrompt = std::function<uint32_t(KVContext*)>;

}  // namespace kv::tokenforge
