// The hex editor's edit commands: copy, cut, paste, clear and select all through the
// clipboard port, and the typed-value insert of the fixed-buffer build.
#include <algorithm>
#include <cstdio>

#include "ui/hex_edit_logic.h"

namespace kv::ui {

namespace {

// Bytes 0x20 through 0x7E go into a character-mode copy as themselves. Every other byte becomes
// '.'.
bool IsPrintable(uint8_t byte) { return byte >= 0x20 && byte <= 0x7E; }

}  // namespace

// Returns true for each edit command it handles, so the caller can pass other commands on. Undo is
// accepted but changes nothing.
bool HexEditLogic::OnCommand(int command) {
  switch (command) {
    case ID_EDIT_COPY:
      Copy();
      return true;
    case ID_EDIT_CUT:
      Cut();
      return true;
    case ID_EDIT_PASTE:
      Paste();
      return true;
    case ID_EDIT_CLEAR:
      Clear();
      return true;
    case ID_EDIT_SELECT_ALL:
      SelectAll();
      return true;
    case ID_EDIT_UNDO:
      return true;  // there is nothing to undo: edits overwrite in place
    default:
      return false;
  }
}

void HexEditLogic::Copy() {
  if (!InputAllowed() || clipboard_ == nullptr) return;
  const auto [lower, higher] = SelectionRange();
  // An empty selection still copies by default, which replaces the clipboard with empty data. A
  // policy can keep the clipboard instead, but not in character mode.
  if (lower == higher && policy_.emptyCopyKeepsClipboard && mode_ != 1) return;

  HexClipboardData out;
  // The binary form holds the raw selected bytes. The text form depends on the column being
  // edited.
  out.binary.emplace(data_.begin() + lower, data_.begin() + higher);
  std::vector<uint8_t>& text = out.text.emplace();
  for (int i = lower; i < higher; ++i) {
    const uint8_t byte = data_[i];
    if (mode_ == 1) {
      text.push_back(IsPrintable(byte) ? byte : '.');
    } else {
      char pair[4];
      // Hex mode writes each byte as two uppercase digits and a space, e.g. 0x0A gives "0A ". The
      // fourth char only holds snprintf's terminator and is not copied.
      std::snprintf(pair, sizeof pair, "%02X ", byte);
      text.insert(text.end(), pair, pair + 3);
    }
  }
  if (mode_ == 1 && policy_.textCopyEndsWithNul) text.push_back(0);
  clipboard_->Put(out);
}

void HexEditLogic::ZeroRange(int lower, int higher) {
  std::fill(data_.begin() + lower, data_.begin() + higher, uint8_t{0});
}

void HexEditLogic::Cut() {
  if (!InputAllowed()) return;
  // Copy runs first so the clipboard gets the bytes as they were. Cut keeps the length and only
  // zeros the selection.
  Copy();
  const auto [lower, higher] = SelectionRange();
  ZeroRange(lower, higher);
}

void HexEditLogic::Paste() {
  // Empty data has no byte to paste onto and no last byte for the caret.
  if (!InputAllowed() || clipboard_ == nullptr || length_ == 0) return;
  const HexClipboardData in = clipboard_->Get();
  std::vector<uint8_t> bytes;
  if (in.binary) {
    bytes = *in.binary;
  } else if (in.text) {
    bytes = *in.text;
    if (!bytes.empty()) bytes.pop_back();  // the block's terminating NUL
  } else {
    return;
  }

  int start = caret_;
  if (HasSelection()) {
    const auto [lower, higher] = SelectionRange();
    ZeroRange(lower, higher);
    ClearSelection();
    start = lower;
  }
  // Bytes past the end of the data are dropped: with length 16, start 14 and 5 bytes, count is 2.
  const int count = static_cast<int>(std::min<size_t>(bytes.size(), static_cast<size_t>(length_ - start)));
  std::copy_n(bytes.begin(), count, data_.begin() + start);
  // The caret goes just after the pasted bytes, or onto the last byte when the paste reached the
  // end; 14+2=16 puts it on 15.
  caret_ = start + count < length_ ? start + count : length_ - 1;
  PlaceCaret();
}

void HexEditLogic::Clear() {
  if (!InputAllowed() || length_ == 0 || !HasSelection()) return;
  const auto [lower, higher] = SelectionRange();
  ZeroRange(lower, higher);
  // The caret moves to the start of the cleared range, kept on a real byte.
  caret_ = std::min(lower, length_ - 1);
  caretShown_ = false;
}

void HexEditLogic::SelectAll() {
  if (!InputAllowed()) return;
  SetSel(0, length_);
  caretShown_ = false;
}

// Overwrites bytes at the caret, or at the selection start, clipped to the data end. It then
// records the written span as the inserted range that painting highlights.
void HexEditLogic::InsertValue(std::span<const uint8_t> value) {
  if (!InputAllowed() || length_ == 0) return;
  int position = caret_;
  if (HasSelection()) {
    position = SelectionRange().first;
    ClearSelection();
  }
  position = std::min(position, length_ - 1);
  int count = static_cast<int>(std::min<size_t>(value.size(), static_cast<size_t>(length_)));
  // With length 10, position 8 and 4 bytes, 8+4>=10, so count becomes 2 and the caret stays on
  // byte 9. A write that ends exactly at the length also leaves the caret on the last byte.
  if (position + count >= length_) {
    count = length_ - position;
    caret_ = length_ - 1;
  } else {
    caret_ = position + count;
  }
  std::copy_n(value.begin(), count, data_.begin() + position);
  SetInsertedRange(position, position + count);
  PlaceCaret();
}

}  // namespace kv::ui
