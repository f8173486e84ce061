// PIN texts as GBK bytes, one character at a time so that a cut never splits one.
#include "vfs/pin_text.h"

#include <algorithm>
#include <optional>

#include "platform/text_codec.h"

namespace KV520 {
namespace {

// The number of bytes of the UTF-8 character that starts at text[0] (at most what is left).
size_t CharacterWidth(std::string_view text) {
  const unsigned char lead = static_cast<unsigned char>(text.front());
  const size_t width = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  return std::min(width, text.size());
}

// Calls `take` with the UTF-8 and the GBK bytes of each character in turn, while it
// answers true.
template <typename Take>
void ForEachCharacter(std::string_view text, Take take) {
  while (!text.empty()) {
    const std::string_view character = text.substr(0, CharacterWidth(text));
    // A malformed sequence (also one cut short at the end) converts to nothing.
    std::string gbk = kv::platform::Utf8ToGbk(character).value_or("");
    if (gbk.empty()) gbk.assign(1, '?');
    const bool more = take(character, gbk);
    std::fill(gbk.begin(), gbk.end(), '\0');
    if (!more) return;
    text.remove_prefix(character.size());
  }
}

}  // namespace

std::string PinTextToGbk(std::string_view text) {
  std::string bytes;
  ForEachCharacter(text, [&](std::string_view, const std::string& gbk) {
    bytes += gbk;
    return true;
  });
  return bytes;
}

std::string CutPinText(std::string_view text, size_t length) {
  size_t used = 0;
  size_t kept = 0;
  ForEachCharacter(text, [&](std::string_view character, const std::string& gbk) {
    if (used + gbk.size() > length) return false;
    used += gbk.size();
    kept += character.size();
    return true;
  });
  return std::string(text.substr(0, kept));
}

std::vector<uint8_t> PinTextBytes(std::string_view text, size_t length) {
  std::vector<uint8_t> bytes(length, 0);
  size_t used = 0;
  ForEachCharacter(text, [&](std::string_view, const std::string& gbk) {
    if (used + gbk.size() > length) return false;
    std::copy(gbk.begin(), gbk.end(), bytes.begin() + static_cast<std::ptrdiff_t>(used));
    used += gbk.size();
    return true;
  });
  return bytes;
}

}  // namespace KV520
