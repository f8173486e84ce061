// The hex editor's state and behaviour, without a window.
//
// The editor shows a byte buffer as rows of an address column, a hexadecimal column and a
// character column, and lets the user overwrite bytes, select ranges and exchange them
// with the clipboard. It never inserts or deletes bytes: the length is the program's.
// This class holds the data, caret, edit mode, selection and view, and answers every
// input in pixels and key codes; the Qt widget CHexEdit only forwards events to it and
// paints the PaintPlan it returns.
//
// Edit modes: 0 address column, 1 character column, 2 high nibble and 3 low nibble in
// the hexadecimal column.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "ui/hex_edit_clipboard.h"
#include "ui/hex_edit_paint_plan.h"
#include "ui/hex_edit_policy.h"

namespace kv::ui {

enum class HexKey { Tab, Left, Right, Up, Down, Home, End, PageUp, PageDown, Backspace };
enum class HexScroll { LineUp, LineDown, PageUp, PageDown, Thumb, Other };

struct HexFontMetrics {
  int charWidth;   // width of "0"
  int charHeight;  // height of the text "0"
};

// The vertical scroll bar as the editor sets it: a range of rows, a page and a position.
struct HexScrollBar {
  int minimum, maximum, page, position;
};

// The caret block in client pixels; not shown when visible is false.
struct HexCaret {
  bool visible;
  int x, y, width, height;
};

class HexEditLogic {
 public:
  explicit HexEditLogic(HexEditBuild build, HexClipboardPort* clipboard = nullptr);

  const HexEditPolicy& Policy() const { return policy_; }
  void SetClipboard(HexClipboardPort* clipboard) { clipboard_ = clipboard; }

  // --- Data and options ------------------------------------------------------------
  // Replaces the data with a copy of length bytes; resets selection, caret (byte 0, mode
  // 2) and view and requests a layout. Returns 0, or 1 when the build refuses the length
  // (a negative length, or a null pointer with bytes to copy, is refused in every build).
  int SetData(const uint8_t* data, int length);
  // Fixed-buffer build: shows the first length bytes of the buffer as they are. Returns 0,
  // or 1 when the length is refused (negative or above the limit, or no fixed buffer).
  int SetDataLength(int length);
  // Copies min(capacity, length) bytes and returns the length (0 without data).
  int GetData(uint8_t* buffer, int capacity) const;
  bool HasData() const { return hasData_; }
  int Length() const { return length_; }
  std::span<const uint8_t> Bytes() const;
  // The whole owned buffer (the fixed buffer in Benchcore's build, else the data).
  std::span<uint8_t> Buffer() { return data_; }

  void SetOptions(bool showAddress, bool showHex, bool showChars, bool wideAddress);
  // Counts below 1 or above 65536 are ignored.
  void SetBytesPerRow(int count);
  void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
  bool IsReadOnly() const { return readOnly_; }

  // Sets the selection ((-1, -1) clears it) and re-places the caret.
  void SetSel(int anchor, int end);
  std::pair<int, int> GetSel() const { return {selAnchor_, selEnd_}; }
  bool HasSelection() const { return selAnchor_ >= 0 && selEnd_ >= 0; }
  // The selected bytes as [lower, higher), within the data; (0, 0) without a selection.
  std::pair<int, int> SelectionRange() const;

  // The range the last insert wrote, [first, end), or (-1, -1).
  std::pair<int, int> InsertedRange() const { return {insertedStart_, insertedEnd_}; }
  void SetInsertedRange(int start, int end);

  void ScrollIntoView(int offset);
  void RequestLayout() { layoutPending_ = true; }

  // --- State ----------------------------------------------------------------------
  int Top() const { return top_; }
  int CaretOffset() const { return caret_; }
  int Mode() const { return mode_; }
  int BytesPerRow() const { return bytesPerRow_; }
  int LinesPerPage() const { return linesPerPage_; }
  bool LayoutPending() const { return layoutPending_; }
  bool FitsWithPartialRow() const { return fitsWithPartialRow_; }
  bool ShowAddress() const { return showAddress_; }
  bool ShowHex() const { return showHex_; }
  bool ShowChars() const { return showChars_; }
  bool WideAddress() const { return wideAddress_; }
  int HexColumnX() const { return hexX_; }
  int CharColumnX() const { return charX_; }
  HexScrollBar ScrollBar() const;
  HexCaret Caret() const;

  // --- Window ---------------------------------------------------------------------
  void SetClientSize(int width, int height);
  // Runs a pending layout (and in some builds measures at every paint), then describes
  // the paint of the whole client area.
  PaintPlan Paint(const HexFontMetrics& metrics);
  void OnFocusIn();
  void OnFocusOut();

  // --- Keyboard -------------------------------------------------------------------
  // A character typed (its code in the ANSI code page); ctrl tells whether Ctrl is held.
  void OnChar(uint8_t code, bool ctrl);
  void OnKeyDown(HexKey key, bool shift, bool ctrl);

  // --- Scrolling and mouse --------------------------------------------------------
  void OnVScroll(HexScroll action, int thumbPosition = 0);
  void OnWheel(int delta);
  // Left press at client pixel (x, y). Returns true when the press may start a drag
  // selection (the caller runs the drag test and then calls OnDragStart).
  bool OnLeftPress(int x, int y, bool shift);
  void OnDragStart();
  // Pointer moved to (x, y) with the left button held.
  void OnMouseMove(int x, int y);
  // Right press at (x, y). Returns true when the context menu is to be shown.
  bool OnRightPress(int x, int y, bool shift);

  // --- Commands -------------------------------------------------------------------
  std::vector<HexEditMenuItem> ContextMenu() const;
  // Runs an edit command (copy, cut, paste, clear, select all, undo); false for others.
  bool OnCommand(int command);
  void Copy();
  void Cut();
  void Paste();
  void Clear();
  void SelectAll();
  // Writes the bytes of a typed value at the selection's start (removing the selection)
  // or at the caret, cut at the data's end; marks them as the inserted range.
  void InsertValue(std::span<const uint8_t> value);

 private:
  enum class HitKind { None, Address, Hex, Char, RightOfChars };
  struct Hit {
    HitKind kind = HitKind::None;
    int offset = 0;
    int mode = 0;
  };

  void ResetView();
  void Measure(const HexFontMetrics& metrics);
  void Layout();
  HexCaret CaretGeometry() const;
  void PlaceCaret();
  void ClearSelection() { selAnchor_ = selEnd_ = -1; }
  void Move(int dx, int dy);
  void ScrollPageUp();
  void ScrollPageDown();
  void ScrollLineUp();
  void ScrollLineDown();
  void ScrollToEnd(bool shift);
  void PageCaretIntoView();
  int SelectionEndAt(int offset) const;
  Hit HitTest(int x, int y) const;
  bool PressAt(int x, int y, bool shift);
  void ZeroRange(int lower, int higher);
  bool InputAllowed() const { return hasData_; }
  int AddressDigits() const { return wideAddress_ ? 8 : 4; }
  int PageBytes() const { return linesPerPage_ * bytesPerRow_; }
  void AddHexRow(PaintPlan& plan, int rowStart, int y) const;
  void AddCharRow(PaintPlan& plan, int rowStart, int y) const;

  const HexEditPolicy& policy_;
  HexClipboardPort* clipboard_;

  std::vector<uint8_t> data_;
  bool hasData_ = false;
  int length_ = 500;
  int top_ = 0;
  int caret_ = 0;
  int mode_ = 0;
  int selAnchor_ = -1;
  int selEnd_ = -1;
  int insertedStart_ = -1;
  int insertedEnd_ = -1;
  int bytesPerRow_ = 8;
  int linesPerPage_ = 1;
  bool showAddress_ = true;
  bool showChars_ = true;
  bool showHex_ = true;
  bool wideAddress_ = true;
  bool fitsWithPartialRow_ = true;
  bool readOnly_ = false;
  int charWidth_ = 0;
  int charHeight_ = 0;
  bool layoutPending_ = true;
  int hexX_ = 0;
  int charX_ = 0;
  int scrollMaximum_ = 0;
  int clientWidth_ = 0;
  int clientHeight_ = 0;
  bool focused_ = false;
  bool caretShown_ = false;
};

}  // namespace kv::ui
