// The three builds of the hex editor control and what sets them apart.
//
// Cardshelf's file-edit dialog, Tokenforge's run page and Benchcore's input/output data
// dialog each carry the control with a few differences of their own. One class serves all
// three; a HexEditPolicy names each difference so that the code reads "if this build does
// X" instead of "if this is Benchcore".
#pragma once

#include <string>
#include <vector>

namespace kv::ui {

enum class HexEditBuild { Cardshelf, Tokenforge, Benchcore };

// Menu command identifiers (the framework's standard edit commands and Benchcore's
// insert commands).
constexpr int ID_EDIT_CLEAR = 57632;
constexpr int ID_EDIT_COPY = 57634;
constexpr int ID_EDIT_CUT = 57635;
constexpr int ID_EDIT_PASTE = 57637;
constexpr int ID_EDIT_SELECT_ALL = 57642;
constexpr int ID_EDIT_UNDO = 57643;
constexpr int ID_INSERT_STRING = 32771;
constexpr int ID_INSERT_BYTE = 32772;
constexpr int ID_INSERT_WORD = 32773;
constexpr int ID_INSERT_DWORD = 32774;
constexpr int ID_INSERT_FLOAT = 32775;
constexpr int ID_INSERT_DOUBLE = 32776;

// The value kind a Benchcore insert command asks the typed-value dialog for
// (8 text, 1 byte, 3 word, 5 double word, 6 float, 7 double); 0 for any other command.
int InsertKindOfCommand(int command);

struct HexEditPolicy {
  HexEditBuild build;

  // Data.
  bool fixedBuffer;          // a zeroed buffer of fixedBufferSize bytes from the start, length 0
  int fixedBufferSize;       // 656
  int maxLength;             // 256 with the fixed buffer; SetData/SetDataLength refuse more
  bool setDataIgnoresEmpty;  // a length of 0 or less keeps the old data
  bool setDataTakesFocus;
  bool hasInsertedRange;     // the range the insert commands just wrote, highlighted

  // Clipboard.
  bool emptyCopyKeepsClipboard;  // empty selection in modes 0, 2, 3: Copy/Cut leave it alone
  bool textCopyEndsWithNul;      // mode 1 text block carries a terminating NUL

  // Input.
  bool honoursReadOnly;        // typing and the editing menu items respect read-only
  bool mouseAvoidsAddressMode; // a press in the address column gives mode 2, not mode 0
  bool nudgedMouseMapping;     // rows from y - height/10, columns from x + width/10
  bool rightPressMovesCaret;   // a right press maps like a left one before the menu shows

  // Painting and scrolling.
  bool stripToHexColumn;       // the grey strip reaches the hexadecimal column (else 37 px)
  bool lightCharColumn;        // light grey character column, window text colour
  bool highlightBothColumns;   // selection shown in both columns in modes 1, 2 and 3
  bool trimRowEndHighlight;    // a highlighted byte at a row's end leaves its blank plain
  bool measureEveryPaint;      // font and column positions measured at every paint
  bool dropRangesPastLength;   // ranges starting past the length are dropped at paint
  int scrollRangeExtra;        // added to the scroll bar's maximum (length / bytes per row)
};

const HexEditPolicy& PolicyFor(HexEditBuild build);

// One entry of the control's context menu; a separator has command 0.
struct HexEditMenuItem {
  int command;
  std::string text;  // UTF-8, with '&' before the mnemonic
  bool enabled;
};

}  // namespace kv::ui
