// The device calls of the image writer: each failing call becomes a kv520_exception, and
// after a stop request no call goes out.
#include "tokenforge/token_session.h"

#include "tokenforge/kv520_exception.h"
#include "writer_thread.h"

namespace kv::tokenforge {
namespace {

// Every device call of the session goes through here. The stop check comes first, so after
// StopVfsDownload the next call throws kv520_exception(kVfsDownloadStopped) without reaching the
// token. Any result other than KV_S_SUCCESS is thrown with that code, which WriteImageToToken then
// returns as the thread's code.
template <typename DeviceCall>
void Check(DeviceCall call) {
  ThrowIfStopRequested();
  if (const uint32_t result = call(); result != KV_S_SUCCESS) throw kv520_exception(result);
}

}  // namespace

// The lambda captures the arguments by reference; Check calls it before returning, so they are
// still alive when it runs.
void TokenSession::EraseDir(const char* subDir) { Check([&] { return KVEraseDir(context_, subDir); }); }

void TokenSession::CreateDir(const char* fileId, uint32_t size, uint32_t dirType) {
  Check([&] { return KVCreateDir(context_, fileId, size, dirType); });
}

void TokenSession::ChangeDir(const char* path) { Check([&] { return KVChangeDir(context_, path); }); }

void TokenSession::CreateFile(const char* fileId, uint32_t size, uint32_t fileType) {
  Check([&] { return KVCreateFile(context_, fileId, size, fileType); });
}

void TokenSession::WriteFile(const char* fileId, uint32_t offset, const uint8_t* data, uint32_t length) {
  Check([&] { return KVWriteFile(context_, fileId, offset, data, length); });
}

void TokenSession::ChangePin(const uint8_t* oldPin, uint32_t oldLength, const uint8_t* newPin, uint32_t newLength,
                             uint32_t pinType, uint32_t tryCount) {
  // Both lengths go to the device as given; nothing here compares them with the buffers.
  Check([&] { return KVChangePin(context_, oldPin, oldLength, newPin, newLength, pinType, tryCount); });
}

void TokenSession::VerifyPin(const uint8_t* pin, uint32_t pinLength, uint32_t pinType) {
  Check([&] { return KVVerifyPin(context_, pin, pinLength, pinType); });
}

}  // namespace kv::tokenforge
