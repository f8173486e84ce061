// The device calls of the image writer: each failing call becomes a kv520_exception.
#include "tokenforge/token_session.h"

#include "tokenforge/kv520_exception.h"

namespace kv::tokenforge {
namespace {

void Check(uint32_t result) {
  if (result != KV_S_SUCCESS) throw kv520_exception(result);
}

}  // namespace

void TokenSession::EraseDir(const char* subDir) { Check(KVEraseDir(context_, subDir)); }

void TokenSession::CreateDir(const char* fileId, uint32_t size, uint32_t dirType) {
  Check(KVCreateDir(context_, fileId, size, dirType));
}

void TokenSession::ChangeDir(const char* path) { Check(KVChangeDir(context_, path)); }

void TokenSession::CreateFile(const char* fileId, uint32_t size, uint32_t fileType) {
  Check(KVCreateFile(context_, fileId, size, fileType));
}

void TokenSession::WriteFile(const char* fileId, uint32_t offset, const uint8_t* data, uint32_t length) {
  Check(KVWriteFile(context_, fileId, offset, data, length));
}

void TokenSession::ChangePin(const uint8_t* oldPin, uint32_t oldLength, const uint8_t* newPin, uint32_t newLength,
                             uint32_t pinType, uint32_t tryCount) {
  Check(KVChangePin(context_, oldPin, oldLength, newPin, newLength, pinType, tryCount));
}

void TokenSession::VerifyPin(const uint8_t* pin, uint32_t pinLength, uint32_t pinType) {
  Check(KVVerifyPin(context_, pin, pinLength, pinType));
}

}  // namespace kv::tokenforge
