// The image writer's view of the open token: the device calls it makes, each of which
// throws kv520_exception with the call's result when that is not KV_S_SUCCESS.
#pragma once

#include <cstdint>

#include "kv520_32.h"

namespace kv::tokenforge {

class TokenSession {
 public:
  // `context` is the caller's open device; it must outlive the session.
  explicit TokenSession(KVContext* context) : context_(context) {}

  KVContext* Context() const { return context_; }

  void EraseDir(const char* subDir);                                   // KVEraseDir
  void CreateDir(const char* fileId, uint32_t size, uint32_t dirType);  // KVCreateDir
  void ChangeDir(const char* path);                                     // KVChangeDir
  void CreateFile(const char* fileId, uint32_t size, uint32_t fileType);  // KVCreateFile
  void WriteFile(const char* fileId, uint32_t offset, const uint8_t* data, uint32_t length);  // KVWriteFile
  void ChangePin(const uint8_t* oldPin, uint32_t oldLength, const uint8_t* newPin, uint32_t newLength,
                 uint32_t pinType, uint32_t tryCount);                  // KVChangePin
  void VerifyPin(const uint8_t* pin, uint32_t pinLength, uint32_t pinType);  // KVVerifyPin

 private:
  KVContext* context_;
};

}  // namespace kv::tokenforge
