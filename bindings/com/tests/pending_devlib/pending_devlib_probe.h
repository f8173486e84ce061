// TEST-ONLY. Stand-ins for the device functions that the device library does not define
// yet, so that the module loads in tests before the library is complete. Each answers
// KV_E_INVALID_CONTEXT (or the answer a test sets) and records its arguments. Once the
// library defines every function, the module uses its own copy, these are never called,
// and the tests that read this probe skip themselves: then delete this folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "kv520_32.h"

#define PENDING_DEVLIB_API __attribute__((visibility("default")))

namespace pending_devlib {

struct Call {
  std::string function;
  bool hasContext = false;
  KVContext context{};  // as passed in
  std::optional<std::string> text1, text2;  // file IDs and paths; nothing for NULL
  std::uint32_t number1 = 0, number2 = 0, number3 = 0;
  const std::uint8_t* input1 = nullptr;
  std::uint32_t input1Length = 0;
  const std::uint8_t* input2 = nullptr;
  std::uint32_t input2Length = 0;
  std::uint8_t* output1 = nullptr;
  std::uint32_t output1Capacity = 0;
  std::uint8_t* output2 = nullptr;
  std::uint32_t output2Capacity = 0;
  const std::uint32_t* lengthPointer = nullptr;
};

PENDING_DEVLIB_API const Call& LastCall();
PENDING_DEVLIB_API int CallCount();
// The code the stand-ins answer from now on (KV_E_INVALID_CONTEXT at start).
PENDING_DEVLIB_API void SetAnswer(std::uint32_t code);

}  // namespace pending_devlib
