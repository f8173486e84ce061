// TEST-ONLY stand-ins for the device functions the device library lacks so far; see
// pending_devlib_probe.h. Never part of the product.
#include "pending_devlib/pending_devlib_probe.h"

namespace pending_devlib {
namespace {

// Arguments of the most recent stub call; each call overwrites them.
Call g_last;
// Counts every stub call since the module loaded and is never reset, so tests compare it before
// and after a call.
int g_count = 0;
// Starts as KV_E_INVALID_CONTEXT so the stubs answer like a device library with no opened slot, as
// the object tests expect.
std::uint32_t g_answer = KV_E_INVALID_CONTEXT;

// Null becomes nullopt, so a test can tell a NULL pointer from an empty string.
std::optional<std::string> Text(const char* s) { return s ? std::optional<std::string>(s) : std::nullopt; }

// Clears the previous record, copies the context struct by value when one is given, counts the
// call, and returns the record for the stub to fill in.
Call& Begin(const char* function, const KVContext* context) {
  g_last = Call{};
  g_last.function = function;
  if (context != nullptr) {
    g_last.hasContext = true;
    g_last.context = *context;
  }
  ++g_count;
  return g_last;
}

}  // namespace

// The reference stays the same, but its contents change with the next stub call.
const Call& LastCall() { return g_last; }
int CallCount() { return g_count; }
void SetAnswer(std::uint32_t code) { g_answer = code; }

}  // namespace pending_devlib

using pending_devlib::Begin;
using pending_devlib::g_answer;
using pending_devlib::Text;

extern "C" {

// Records the count pointer and the value it held on entry. Begin copies only the first element
// that contexts points to.
KVAPI uint32_t KVEnum(KVContext* contexts, uint32_t* count) {
  auto& c = Begin("KVEnum", contexts);
  c.lengthPointer = count;
  c.number1 = count != nullptr ? *count : 0;
  return g_answer;
}

KVAPI uint32_t KVOpen(KVContext* context) {
  Begin("KVOpen", context);
  return g_answer;
}

KVAPI uint32_t KVClose(KVContext* context) {
  Begin("KVClose", context);
  return g_answer;
}

KVAPI uint32_t KVCreateDir(KVContext* context, const char* fileId, uint32_t size, uint32_t dirType) {
  auto& c = Begin("KVCreateDir", context);
  c.text1 = Text(fileId);
  c.number1 = size;
  c.number2 = dirType;
  return g_answer;
}

KVAPI uint32_t KVChangeDir(KVContext* context, const char* path) {
  Begin("KVChangeDir", context).text1 = Text(path);
  return g_answer;
}

KVAPI uint32_t KVEraseDir(KVContext* context, const char* subDir) {
  Begin("KVEraseDir", context).text1 = Text(subDir);
  return g_answer;
}

KVAPI uint32_t KVCreateFile(KVContext* context, const char* fileId, uint32_t size, uint32_t fileType) {
  auto& c = Begin("KVCreateFile", context);
  c.text1 = Text(fileId);
  c.number1 = size;
  c.number2 = fileType;
  return g_answer;
}

// Only the data pointer and length are kept, not the bytes, so a test must read them while that
// buffer is still alive.
KVAPI uint32_t KVWriteFile(KVContext* context, const char* fileId, uint32_t offset, const uint8_t* data,
                           uint32_t length) {
  auto& c = Begin("KVWriteFile", context);
  c.text1 = Text(fileId);
  c.number1 = offset;
  c.input1 = data;
  c.input1Length = length;
  return g_answer;
}

KVAPI uint32_t KVExecute(KVContext* context, const char* fileId, const uint8_t* input, uint32_t inputLength,
                         uint8_t* output, uint32_t outputCapacity, uint32_t* returnedLength) {
  auto& c = Begin("KVExecute", context);
  c.text1 = Text(fileId);
  c.input1 = input;
  c.input1Length = inputLength;
  c.output1 = output;
  c.output1Capacity = outputCapacity;
  c.lengthPointer = returnedLength;
  return g_answer;
}

KVAPI uint32_t KVVerifyPin(KVContext* context, const uint8_t* pin, uint32_t pinLength, uint32_t pinType) {
  auto& c = Begin("KVVerifyPin", context);
  c.input1 = pin;
  c.input1Length = pinLength;
  c.number1 = pinType;
  return g_answer;
}

KVAPI uint32_t KVChangePin(KVContext* context, const uint8_t* oldPin, uint32_t oldLength, const uint8_t* newPin,
                           uint32_t newLength, uint32_t pinType, uint32_t tryCount) {
  auto& c = Begin("KVChangePin", context);
  c.input1 = oldPin;
  c.input1Length = oldLength;
  c.input2 = newPin;
  c.input2Length = newLength;
  c.number1 = pinType;
  c.number2 = tryCount;
  return g_answer;
}

// The key buffers' capacities are read from the length pointers on entry, and 0 is recorded when a
// pointer is null; the pointers themselves are not kept.
KVAPI uint32_t KVGenRsaKey(KVContext* context, uint32_t bits, uint32_t publicExponent, const char* publicFileId,
                           const char* privateFileId, uint8_t* publicKey, uint32_t* publicLength, uint8_t* privateKey,
                           uint32_t* privateLength) {
  auto& c = Begin("KVGenRsaKey", context);
  c.number1 = bits;
  c.number2 = publicExponent;
  c.text1 = Text(publicFileId);
  c.text2 = Text(privateFileId);
  c.output1 = publicKey;
  c.output1Capacity = publicLength != nullptr ? *publicLength : 0;
  c.output2 = privateKey;
  c.output2Capacity = privateLength != nullptr ? *privateLength : 0;
  return g_answer;
}

// The control code goes to number1. The buffers and the returned-length pointer are recorded as in
// KVExecute, without reading or writing through them.
KVAPI uint32_t KVControl(KVContext* context, uint32_t code, const uint8_t* input, uint32_t inputLength,
                         uint8_t* output, uint32_t outputCapacity, uint32_t* returnedLength) {
  auto& c = Begin("KVControl", context);
  c.number1 = code;
  c.input1 = input;
  c.input1Length = inputLength;
  c.output1 = output;
  c.output1Capacity = outputCapacity;
  c.lengthPointer = returnedLength;
  return g_answer;
}

}  // extern "C"
