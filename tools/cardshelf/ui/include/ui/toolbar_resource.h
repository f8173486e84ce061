// The toolbar description: which command each button carries, in toolbar order, and the
// size of one button image. Stored little-endian: version (1), image width, image height,
// item count n, then n command IDs (0 is a separator). The button images come from the
// bitmap of the same number, one per non-separator item, side by side.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kv::ui {

struct ToolbarResource {
  int width = 0;
  int height = 0;
  std::vector<unsigned> commandIds;  // 0 = separator

  int ImageCount() const;
};

// Reads a description; on a malformed one (too short, a version other than 1, an image
// size of 0, fewer IDs than announced) returns nothing and says why in `error`.
std::optional<ToolbarResource> ParseToolbarResource(std::span<const uint8_t> bytes, std::string* error = nullptr);

// Writes a description of version 1 (for programs that keep their toolbars in code).
std::vector<uint8_t> BuildToolbarResource(const ToolbarResource& toolbar);

}  // namespace kv::ui
