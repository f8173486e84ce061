// The hex editor's context menu: its items, their texts and when they are enabled.
#include "ui/hex_edit_logic.h"

namespace kv::ui {

std::vector<HexEditMenuItem> HexEditLogic::ContextMenu() const {
  switch (policy_.build) {
    case HexEditBuild::Cardshelf:
      return {{ID_EDIT_COPY, "&Copy", true},
              {ID_EDIT_PASTE, "&Paste", true},
              {ID_EDIT_CUT, "&Cut", true},
              {ID_EDIT_CLEAR, "&Clear", true}};
    case HexEditBuild::Tokenforge:
      return {{ID_EDIT_COPY, "复制(&C)", true},
              {ID_EDIT_PASTE, "粘贴(&P)", true},
              {ID_EDIT_CUT, "剪切(&X)", true},
              {ID_EDIT_CLEAR, "清空(&E)", true}};
    case HexEditBuild::Benchcore:
      break;
  }
  // Copy, Clear and Cut need a selection; a read-only editor offers nothing that writes.
  const bool selection = HasSelection();
  const bool writable = !(policy_.honoursReadOnly && readOnly_);
  return {{ID_EDIT_COPY, "C&opy", selection},
          {ID_EDIT_PASTE, "&Paste", writable},
          {ID_EDIT_CUT, "&Cut", selection && writable},
          {ID_EDIT_CLEAR, "C&lear", selection && writable},
          {ID_EDIT_SELECT_ALL, "&Select All", true},
          {0, "", false},
          {ID_INSERT_STRING, "&Insert String", writable},
          {ID_INSERT_BYTE, "&Insert BYTE   (Decimal)", writable},
          {ID_INSERT_WORD, "&Insert WORD   (Decimal)", writable},
          {ID_INSERT_DWORD, "&Insert DWORD (Decimal)", writable},
          {ID_INSERT_FLOAT, "&Insert Float", writable},
          {ID_INSERT_DOUBLE, "&Insert Double", writable}};
}

}  // namespace kv::ui
