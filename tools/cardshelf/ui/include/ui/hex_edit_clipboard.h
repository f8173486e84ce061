// What the hex editor exchanges with the clipboard, and the port it reaches it through.
//
// The clipboard carries two formats: "BinaryData", the raw bytes, and a text block in the
// ANSI code page (the system's plain-text format). A text block read from the clipboard
// ends with its terminating NUL; a block the editor writes carries none unless its build
// adds one.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace kv::ui {

struct HexClipboardData {
  std::optional<std::vector<uint8_t>> binary;  // "BinaryData"
  std::optional<std::vector<uint8_t>> text;    // the text block, byte for byte
};

class HexClipboardPort {
 public:
  virtual ~HexClipboardPort() = default;
  // Replaces the clipboard's contents with the given formats.
  virtual void Put(const HexClipboardData& data) = 0;
  // The formats the clipboard holds now.
  virtual HexClipboardData Get() const = 0;
};

}  // namespace kv::ui
