// Shared set-up of the hex editor logic tests: an in-memory clipboard and an editor laid
// out on a fixed character cell, with helpers that give the pixel of a byte's cell.
#pragma once

#include <cstdint>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "ui/hex_edit_logic.h"

namespace kv::ui::test {

class MemoryClipboard : public HexClipboardPort {
 public:
  void Put(const HexClipboardData& data) override {
    held = data;
    ++puts;
  }
  HexClipboardData Get() const override { return held; }

  HexClipboardData held;
  int puts = 0;
};

inline std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  return std::vector<uint8_t>(values.begin(), values.end());
}

inline std::vector<uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }

// A character cell of 8 x 16 pixels; 8-digit addresses put the hexadecimal column at
// x = 72 and, with 8 bytes per row, the character column at x = 264.
constexpr int kCharWidth = 8;
constexpr int kCharHeight = 16;

struct Editor {
  explicit Editor(HexEditBuild build = HexEditBuild::Cardshelf, int length = 64, int bytesPerRow = 8,
                  int lines = 4)
      : logic(build, &clipboard) {
    logic.SetClientSize(600, lines * kCharHeight);
    logic.SetBytesPerRow(bytesPerRow);
    std::vector<uint8_t> data(static_cast<size_t>(length));
    std::iota(data.begin(), data.end(), uint8_t{0});  // byte i holds i
    if (build == HexEditBuild::Benchcore) {
      std::copy(data.begin(), data.end(), logic.Buffer().begin());
      logic.SetDataLength(length);
    } else {
      logic.SetData(data.data(), length);
    }
    logic.OnFocusIn();
    LayOut();
  }

  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;

  PaintPlan LayOut() { return logic.Paint({kCharWidth, kCharHeight}); }

  std::vector<uint8_t> Data() const { return {logic.Bytes().begin(), logic.Bytes().end()}; }

  // Centre of the cell of a byte's hexadecimal digit (nibble 0 or 1; 2 is the blank).
  int HexX(int offset, int nibble = 0) const {
    return logic.HexColumnX() + (3 * (offset % logic.BytesPerRow()) + nibble) * kCharWidth + kCharWidth / 2;
  }
  int CharX(int offset) const {
    return logic.CharColumnX() + (offset % logic.BytesPerRow()) * kCharWidth + kCharWidth / 2;
  }
  int RowY(int offset) const { return (offset - logic.Top()) / logic.BytesPerRow() * kCharHeight + kCharHeight / 2; }

  void Type(const std::string& text) {
    for (char c : text) logic.OnChar(static_cast<uint8_t>(c), false);
  }

  MemoryClipboard clipboard;
  HexEditLogic logic;
};

}  // namespace kv::ui::test
