// Reading and writing toolbar descriptions.
#include "ui/toolbar_resource.h"

#include <algorithm>

namespace kv::ui {

namespace {

// Reads a little-endian 16-bit value; for example {0x20, 0x00} gives 32. The caller must make sure
// offset + 1 is inside the span.
unsigned Word(std::span<const uint8_t> bytes, size_t offset) {
  return static_cast<unsigned>(bytes[offset]) | (static_cast<unsigned>(bytes[offset + 1]) << 8);
}

// Writes the low byte first, mirroring Word. Only the low 16 bits of value are kept.
void PutWord(std::vector<uint8_t>& out, unsigned value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// The error text is optional. The return is always nullopt, so callers can write `return
// Fail(...)`.
std::optional<ToolbarResource> Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return std::nullopt;
}

}  // namespace

// A zero ID is a separator with no image, so only nonzero IDs are counted.
int ToolbarResource::ImageCount() const {
  return static_cast<int>(std::count_if(commandIds.begin(), commandIds.end(), [](unsigned id) { return id != 0; }));
}

// The layout is four words (version, width, height, count) followed by count ID words.
std::optional<ToolbarResource> ParseToolbarResource(std::span<const uint8_t> bytes, std::string* error) {
  // The header length is checked before any Word call, so the reads below stay in range.
  if (bytes.size() < 8) {
    return Fail(error, "toolbar description of " + std::to_string(bytes.size()) + " bytes is shorter than its 8-byte header");
  }
  const unsigned version = Word(bytes, 0);
  if (version != 1) return Fail(error, "toolbar description has version " + std::to_string(version) + ", not 1");
  ToolbarResource toolbar;
  toolbar.width = static_cast<int>(Word(bytes, 2));
  toolbar.height = static_cast<int>(Word(bytes, 4));
  // A zero in either dimension is refused; for example width 0 with height 15 reports "0 x 15".
  if (toolbar.width == 0 || toolbar.height == 0) {
    return Fail(error, "toolbar description gives an image size of " + std::to_string(toolbar.width) + " x " +
                           std::to_string(toolbar.height));
  }
  // count is at most 65535 and held in size_t, so 8 + 2 * count reaches at most 131078 and cannot
  // overflow.
  const size_t count = Word(bytes, 6);
  if (bytes.size() < 8 + 2 * count) {
    return Fail(error, "toolbar description announces " + std::to_string(count) + " items but holds " +
                           std::to_string((bytes.size() - 8) / 2));
  }
  toolbar.commandIds.reserve(count);
  // Bytes beyond 8 + 2 * count are never read.
  for (size_t i = 0; i < count; ++i) toolbar.commandIds.push_back(Word(bytes, 8 + 2 * i));
  // Clearing the error on success keeps a reused string from holding an earlier reason.
  if (error) error->clear();
  return toolbar;
}

// Always writes version 1 and emits 8 + 2 * n bytes. Width, height, count and IDs survive the
// round trip only if each fits in 16 bits.
std::vector<uint8_t> BuildToolbarResource(const ToolbarResource& toolbar) {
  std::vector<uint8_t> out;
  PutWord(out, 1);
  PutWord(out, static_cast<unsigned>(toolbar.width));
  PutWord(out, static_cast<unsigned>(toolbar.height));
  PutWord(out, static_cast<unsigned>(toolbar.commandIds.size()));
  for (unsigned id : toolbar.commandIds) PutWord(out, id);
  return out;
}

}  // namespace kv::ui
