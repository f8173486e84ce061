// Painting the hex editor: the layout at the first paint after a request, and the plan of
// fills and text runs for the address, hexadecimal and character columns.
#include <algorithm>
#include <cstdio>

#include "ui/hex_edit_logic.h"

namespace kv::ui {

namespace {

constexpr PaintColour kWhite = PaintColour::Rgb(255, 255, 255);
constexpr PaintColour kBlack = PaintColour::Rgb(0, 0, 0);
constexpr PaintColour kStrip = PaintColour::Rgb(182, 186, 190);
constexpr PaintColour kCharText = PaintColour::Rgb(97, 140, 250);
constexpr PaintColour kLightCharBackground = PaintColour::Rgb(192, 192, 192);
constexpr PaintColour kInsertedBackground = PaintColour::Rgb(128, 128, 255);
constexpr PaintColour kHighlight = PaintColour::System(PaintColour::Highlight);
constexpr PaintColour kHighlightText = PaintColour::System(PaintColour::HighlightText);
constexpr PaintColour kWindow = PaintColour::System(PaintColour::Window);
constexpr PaintColour kWindowText = PaintColour::System(PaintColour::WindowText);
// Width of the left strip when the policy does not end it at the hex column.
constexpr int kStripWidth = 37;

// Compared as a pair so AddCell only merges cells that look the same.
struct Colours {
  PaintColour foreground, background;
  friend bool operator==(const Colours&, const Colours&) = default;
};

// Half-open range: a {0,0} or {-1,-1} range matches no offset.
bool InRange(int offset, std::pair<int, int> range) { return offset >= range.first && offset < range.second; }

// Appends one character cell, merging it into the previous run of the same column when
// it continues it.
void AddCell(PaintPlan& plan, size_t columnStart, int x, int y, char c, Colours colours) {
  // Only runs added since columnStart can be extended, so a cell never merges into another
  // column's text.
  if (plan.texts.size() > columnStart) {
    PaintText& last = plan.texts.back();
    // A cell continues the run when it starts where the run ends: two chars at x=40 with 8-pixel
    // chars end at 56.
    const int lastEnd = last.x + static_cast<int>(last.text.size()) * plan.charWidth;
    if (last.y == y && lastEnd == x && last.foreground == colours.foreground &&
        last.background == colours.background) {
      last.text.push_back(c);
      return;
    }
  }
  plan.texts.push_back({x, y, std::string(1, c), colours.foreground, colours.background});
}

}  // namespace

PaintPlan HexEditLogic::Paint(const HexFontMetrics& metrics) {
  // Measure runs first because Layout divides the client height by the measured character height.
  if (layoutPending_ || policy_.measureEveryPaint) Measure(metrics);
  if (layoutPending_) Layout();
  if (policy_.dropRangesPastLength) {
    // Nothing is highlighted beyond the live bytes.
    if (HasSelection() && std::min(selAnchor_, selEnd_) > length_) ClearSelection();
    if (insertedStart_ > length_) insertedStart_ = insertedEnd_ = -1;
  }

  PaintPlan plan;
  plan.charWidth = charWidth_;
  plan.charHeight = charHeight_;
  // The background and strip are planned even without data, so the window is always repainted.
  plan.fills.push_back({0, 0, clientWidth_, clientHeight_, kWhite});
  plan.fills.push_back({0, 0, policy_.stripToHexColumn ? hexX_ : kStripWidth, clientHeight_, kStrip});
  if (!hasData_ || charWidth_ <= 0 || charHeight_ <= 0) return plan;

  if (showChars_)
    plan.fills.push_back({charX_, 0, std::max(0, clientWidth_ - charX_), clientHeight_,
                          policy_.lightCharColumn ? kLightCharBackground : kBlack});
  // Only whole rows are drawn; a partly visible bottom row stays blank.
  const int wholeLines = clientHeight_ / charHeight_;
  for (int row = 0; row < wholeLines; ++row) {
    const int rowStart = top_ + row * bytesPerRow_;
    if (rowStart >= length_) break;
    const int y = row * charHeight_;
    if (showAddress_) {
      char address[16];
      // The row offset is written in 4 or 8 hex digits, then cut to AddressDigits characters.
      std::snprintf(address, sizeof address, wideAddress_ ? "%08X" : "%04X", static_cast<unsigned>(rowStart));
      plan.texts.push_back({0, y, std::string(address, AddressDigits()), kBlack, std::nullopt});
    }
    if (showHex_) AddHexRow(plan, rowStart, y);
    if (showChars_) AddCharRow(plan, rowStart, y);
  }
  return plan;
}

void HexEditLogic::AddHexRow(PaintPlan& plan, int rowStart, int y) const {
  const bool showSelection = HasSelection() && (mode_ >= 2 || (policy_.highlightBothColumns && mode_ == 1));
  const auto selection = showSelection ? SelectionRange() : std::pair{0, 0};
  const auto inserted = std::pair{insertedStart_, insertedEnd_};
  const int rowEnd = std::min(rowStart + bytesPerRow_, length_);
  const size_t columnStart = plan.texts.size();
  for (int column = 0; column < bytesPerRow_; ++column) {
    const int offset = rowStart + column;
    const int x = hexX_ + 3 * column * charWidth_;
    // Bytes after a shown selection are drawn in the window's colours.
    Colours colours = showSelection && offset >= selection.second ? Colours{kWindowText, kWindow}
                                                                  : Colours{kBlack, kWhite};
    const Colours plain = colours;
    // Missing bytes of a short last row become three plain spaces each, so the run stays
    // continuous.
    if (offset >= rowEnd) {
      for (int i = 0; i < 3; ++i) AddCell(plan, columnStart, x + i * charWidth_, y, ' ', plain);
      continue;
    }
    // The selection wins over the inserted range when both cover a byte.
    if (InRange(offset, selection))
      colours = {kHighlightText, kHighlight};
    else if (policy_.hasInsertedRange && InRange(offset, inserted))
      colours = {kHighlightText, kInsertedBackground};
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", data_[offset]);
    AddCell(plan, columnStart, x, y, digits[0], colours);
    AddCell(plan, columnStart, x + charWidth_, y, digits[1], colours);
    const bool rowsLastByte = offset == rowEnd - 1;
    // With trimRowEndHighlight, the gap after a row's last byte stays unhighlighted.
    AddCell(plan, columnStart, x + 2 * charWidth_, y, ' ', policy_.trimRowEndHighlight && rowsLastByte ? plain : colours);
  }
}

void HexEditLogic::AddCharRow(PaintPlan& plan, int rowStart, int y) const {
  // The character column shows the selection in character mode. It also shows it in the hex modes
  // when the policy highlights both columns.
  const bool showSelection = HasSelection() && (mode_ == 1 || (policy_.highlightBothColumns && mode_ >= 2));
  const auto selection = showSelection ? SelectionRange() : std::pair{0, 0};
  const auto inserted = std::pair{insertedStart_, insertedEnd_};
  const Colours plain = policy_.lightCharColumn ? Colours{kWindowText, kLightCharBackground}
                                                : Colours{kCharText, kBlack};
  const int rowEnd = std::min(rowStart + bytesPerRow_, length_);
  const size_t columnStart = plan.texts.size();
  for (int offset = rowStart; offset < rowEnd; ++offset) {
    Colours colours = plain;
    if (InRange(offset, selection))
      colours = {kHighlightText, kHighlight};
    else if (policy_.hasInsertedRange && InRange(offset, inserted))
      colours = {kHighlightText, kInsertedBackground};
    const uint8_t byte = data_[offset];
    // Non-printable bytes show as '.', the same rule as a character-mode copy.
    AddCell(plan, columnStart, charX_ + (offset - rowStart) * charWidth_, y, byte >= 0x20 && byte <= 0x7E ? char(byte) : '.',
            colours);
  }
}

}  // namespace kv::ui
