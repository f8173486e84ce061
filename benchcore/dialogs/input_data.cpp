// The data dialog's length field and its data files.
#include "dialogs/input_data.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string_view>

#include "platform/atomic_file.h"

namespace benchcore::dialogs {

LengthEdit EditLength(const std::string& text) {
  LengthEdit edit;
  for (char c : text) {
    if (c >= '0' && c <= '9') edit.text += c;
  }
  edit.textChanged = edit.text != text;
  if (edit.text.empty()) return edit;  // nothing to read: the previous length stays
  // The digits as a number, held at 257 once they pass 256 so that no text overflows.
  int value = 0;
  for (char c : edit.text) value = std::min(value * 10 + (c - '0'), kMaxDataLength + 1);
  if (value > kMaxDataLength) {
    edit.outOfRange = true;
  } else {
    edit.length = value;
  }
  return edit;
}

std::string LengthRangeMessage() {
  char text[64];
  std::snprintf(text, sizeof text, "the data length out of range ( %d , %d ) ", 1, kMaxDataLength);
  return text;
}

bool LoadDataFile(const std::filesystem::path& path, std::span<uint8_t> buffer, int length) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  const size_t wanted = std::min(buffer.size(), static_cast<size_t>(std::max(length, 0)));
  file.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(wanted));
  return !file.bad();
}

bool SaveDataFile(const std::filesystem::path& path, std::span<const uint8_t> data) {
  const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
  return static_cast<bool>(kv::platform::WriteFileAtomically(path, bytes));
}

}  // namespace benchcore::dialogs
