// The differences of the hex editor's three builds, one row per build.
#include "ui/hex_edit_policy.h"

namespace kv::ui {

namespace {

// The default build keeps growable data, has no inserted range and ignores the read-only flag. It
// also uses the plain mouse mapping and colours.
constexpr HexEditPolicy kCardshelf{
    .build = HexEditBuild::Cardshelf,
    .fixedBuffer = false,
    .fixedBufferSize = 0,
    .maxLength = 0,
    .setDataIgnoresEmpty = false,
    .setDataTakesFocus = true,
    .hasInsertedRange = false,
    .emptyCopyKeepsClipboard = false,
    .textCopyEndsWithNul = false,
    .honoursReadOnly = false,
    .mouseAvoidsAddressMode = false,
    .nudgedMouseMapping = false,
    .rightPressMovesCaret = false,
    .stripToHexColumn = false,
    .lightCharColumn = false,
    .highlightBothColumns = false,
    .trimRowEndHighlight = false,
    .measureEveryPaint = false,
    .dropRangesPastLength = false,
    .scrollRangeExtra = 0,
};

// Copies the default row and changes only empty SetData, focus on new data and empty copies.
constexpr HexEditPolicy kTokenforge = [] {
  HexEditPolicy p = kCardshelf;
  p.build = HexEditBuild::Tokenforge;
  p.setDataIgnoresEmpty = true;
  p.setDataTakesFocus = false;
  p.emptyCopyKeepsClipboard = true;
  return p;
}();

// The fixed-buffer build turns on every other behaviour. Its buffer is allocated at
// fixedBufferSize, while SetData and SetDataLength accept at most maxLength bytes.
constexpr HexEditPolicy kBenchcore{
    .build = HexEditBuild::Benchcore,
    .fixedBuffer = true,
    .fixedBufferSize = 656,
    .maxLength = 256,
    .setDataIgnoresEmpty = false,
    .setDataTakesFocus = false,
    .hasInsertedRange = true,
    .emptyCopyKeepsClipboard = true,
    .textCopyEndsWithNul = true,
    .honoursReadOnly = true,
    .mouseAvoidsAddressMode = true,
    .nudgedMouseMapping = true,
    .rightPressMovesCaret = true,
    .stripToHexColumn = true,
    .lightCharColumn = true,
    .highlightBothColumns = true,
    .trimRowEndHighlight = true,
    .measureEveryPaint = true,
    .dropRangesPastLength = true,
    .scrollRangeExtra = 1,
};

}  // namespace

// The default build, and any value not listed, gets the default row.
const HexEditPolicy& PolicyFor(HexEditBuild build) {
  switch (build) {
    case HexEditBuild::Tokenforge:
      return kTokenforge;
    case HexEditBuild::Benchcore:
      return kBenchcore;
    case HexEditBuild::Cardshelf:
      break;
  }
  return kCardshelf;
}

// Maps each insert menu command to the kind number it returns. Any other command gives 0, so
// callers can tell insert commands apart.
int InsertKindOfCommand(int command) {
  switch (command) {
    case ID_INSERT_STRING:
      return 8;
    case ID_INSERT_BYTE:
      return 1;
    case ID_INSERT_WORD:
      return 3;
    case ID_INSERT_DWORD:
      return 5;
    case ID_INSERT_FLOAT:
      return 6;
    case ID_INSERT_DOUBLE:
      return 7;
    default:
      return 0;
  }
}

}  // namespace kv::ui
