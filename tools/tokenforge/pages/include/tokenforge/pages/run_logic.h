// The run page's logic: verifies the user PIN of the file's directory, executes the file
// with the input bytes and keeps the returned bytes and length.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "tokenforge/pages/device_api.h"
#include "tokenforge/pages/token_access.h"

namespace kv::tokenforge {

inline constexpr int kMaxRunInput = 256;
// A run verifies the user PIN: its text's GBK bytes (vfs/pin_text.h), exactly 8 of them.
inline constexpr size_t kRunUserPinLength = 8;

struct RunFields {
  int inputLength = kMaxRunInput;
  std::string userPin;  // the card type's default user PIN when the page starts
  std::string path = "\\0001";
  std::string status;
};

class RunLogic {
 public:
  explicit RunLogic(const DeviceApi& api);

  // The run button; `editorData` is the input editor's data (the first min(input length,
  // its length) bytes are taken).
  ActionResult Run(const uint8_t* editorData, int editorLength);

  RunFields& Fields() { return fields_; }
  std::array<uint8_t, 512>& Input() { return input_; }
  const std::array<uint8_t, 512>& Output() const { return output_; }
  // The returned length shown after the last successful run (256 before).
  int OutputLength() const { return outputLength_; }

 private:
  const DeviceApi& api_;
  RunFields fields_;
  std::array<uint8_t, 512> input_{};
  std::array<uint8_t, 512> output_{};
  int outputLength_ = kMaxRunInput;
};

}  // namespace kv::tokenforge
