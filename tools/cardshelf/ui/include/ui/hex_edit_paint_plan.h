// A window-free description of one paint of the hex editor: rectangles to fill and text
// runs in character cells, with their colours. The widget only turns it into pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kv::ui {

// A fixed colour, or one of the system's colours that the widget takes from its palette.
struct PaintColour {
  enum Role { Fixed, Highlight, HighlightText, Window, WindowText };
  Role role = Fixed;
  uint8_t r = 0, g = 0, b = 0;

  static constexpr PaintColour Rgb(uint8_t r, uint8_t g, uint8_t b) { return {Fixed, r, g, b}; }
  static constexpr PaintColour System(Role role) { return {role, 0, 0, 0}; }
  friend bool operator==(const PaintColour&, const PaintColour&) = default;
};

struct PaintFill {
  int x, y, width, height;
  PaintColour colour;
};

// Text drawn from the top-left corner (x, y), one character per cell. With a background
// the cells are filled first; without one the text is drawn transparently.
struct PaintText {
  int x, y;
  std::string text;  // bytes 0x20 to 0x7E only
  PaintColour foreground;
  std::optional<PaintColour> background;
};

struct PaintPlan {
  int charWidth = 0, charHeight = 0;
  std::vector<PaintFill> fills;  // in drawing order, before the texts
  std::vector<PaintText> texts;
};

}  // namespace kv::ui
