// The device table of libkv520_32.so.
#include "tokenforge/pages/device_api.h"

namespace kv::tokenforge {

const DeviceApi& RealDevice() {
  static const DeviceApi api{KVEnum,    KVOpen,      KVClose,     KVChangeDir, KVCreateFile, KVWriteFile,
                             KVExecute, KVVerifyPin, KVChangePin, KVGenRsaKey, KVControl};
  return api;
}

}  // namespace kv::tokenforge
