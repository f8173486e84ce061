// The card type table and its per-field queries.
#include "vfs/card_type.h"

namespace KV520 {

// Card type 0's only row; Row maps no other type to it, and keyCodes, keyBits and fileAccess are
// read only up to keyCount and fileTypeCount entries.
const CardTypeInfo CardTypeTable[1] = {{
    .capacity = 61988,
    .fileHeaderSize = 16,
    .folderHeaderSize = 102,
    .maxDepth = 3,
    .maxOpenFiles = 3,
    .maxEntries = 255,
    .reservedIdCount = 3,
    .reservedIds = {0x0000, 0x3F00, 0x3F01},
    .userPinLength = 8,
    .defaultUserPin = "40961375",
    .devPinLength = 24,
    .defaultDevPin = "409613754096137540961375",
    .fileTypeCount = 5,
    .fileAccess = {2, 3, 3, 2, 0},
    .keyCount = 3,
    .keyCodes = {0x10, 0x00, 0x20},
    .keyBits = {512, 1024, 2048},
}};

namespace {

// The row of a card type, or null when the type names none.
const CardTypeInfo* Row(int cardType) {
  // Any type other than 0 gets null, and each query below then gives its fallback: 0, false or an
  // empty string.
  return cardType == 0 ? &CardTypeTable[0] : nullptr;
}

}  // namespace

uint32_t CardCapacity(int cardType) {
  const CardTypeInfo* row = Row(cardType);
  return row ? row->capacity : 0;
}

uint32_t CardFileHeaderSize(int cardType) {
  const CardTypeInfo* row = Row(cardType);
  return row ? row->fileHeaderSize : 0;
}

uint32_t CardFolderHeaderSize(int cardType) {
  const CardTypeInfo* row = Row(cardType);
  return row ? row->folderHeaderSize : 0;
}

uint32_t CardMaxDepth(int cardType) {
  const CardTypeInfo* row = Row(cardType);
  return row ? row->maxDepth : 0;
}

uint32_t CardMaxOpenFiles(int cardType) {
  const CardTypeInfo* row = Row(cardType);
  return row ? row->maxOpenFiles : 0;
}

uint32_t CardMaxEntries(int cardType) {
  const CardTypeInfo* row = Row(cardType);
  return row ? row->maxEntries : 0;
}

// Scans only the first reservedIdCount entries; for card type 0 these are the three IDs listed,
// which AddFile, CreateFolder and ChangeId refuse with VFS_E_EXISTS.
bool CardIsReservedId(int cardType, uint16_t id) {
  const CardTypeInfo* row = Row(cardType);
  if (!row) return false;
  for (uint32_t i = 0; i < row->reservedIdCount; ++i) {
    if (row->reservedIds[i] == id) return true;
  }
  return false;
}

uint32_t CardUserPinLength(int cardType) {
  const CardTypeInfo* row = Row(cardType);
  return row ? row->userPinLength : 0;
}

const char* CardDefaultUserPin(int cardType) {
  const CardTypeInfo* row = Row(cardType);
  return row ? row->defaultUserPin : "";
}

uint32_t CardDevPinLength(int cardType) {
  const CardTypeInfo* row = Row(cardType);
  return row ? row->devPinLength : 0;
}

const char* CardDefaultDevPin(int cardType) {
  const CardTypeInfo* row = Row(cardType);
  return row ? row->defaultDevPin : "";
}

uint32_t CardFileTypeCount(int cardType) {
  const CardTypeInfo* row = Row(cardType);
  return row ? row->fileTypeCount : 0;
}

// Gives the fileAccess entry for the type, e.g. type 1 of card type 0 yields 3; type 5 or higher
// yields 0.
uint8_t CardFileAccess(int cardType, uint8_t fileType) {
  const CardTypeInfo* row = Row(cardType);
  // Asked only for a type already found valid; an invalid one has no access.
  if (!row || fileType >= row->fileTypeCount) return 0;
  return row->fileAccess[fileType];
}

// The cast keeps the low byte of fileType, which is then compared with the row's count: for card
// type 0, types 0 to 4 pass and 5 fails; for an unknown card type the count is 0 and every type
// fails.
bool CardIsValidFileType(int cardType, uint32_t fileType) {
  return static_cast<uint8_t>(fileType) < CardFileTypeCount(cardType);
}

// Walks keyBits from the last entry to the first and accepts only an exact match: 1024 passes for
// card type 0, 4096 does not.
bool CardIsRsaBitsAllowed(int cardType, uint32_t bits) {
  const CardTypeInfo* row = Row(cardType);
  if (!row) return false;
  for (uint32_t i = row->keyCount; i-- > 0;) {
    if (row->keyBits[i] == bits) return true;
  }
  return false;
}

// Matches the low byte of keyCode against keyCodes and converts the paired bit count to bytes,
// e.g. the 2048-bit entry gives 256; no match gives 0.
uint32_t CardRsaKeyBytes(int cardType, uint32_t keyCode) {
  const CardTypeInfo* row = Row(cardType);
  if (!row) return 0;
  const uint8_t code = static_cast<uint8_t>(keyCode);
  for (uint32_t i = row->keyCount; i-- > 0;) {
    if (row->keyCodes[i] == code) return row->keyBits[i] / 8;
  }
  return 0;
}

// Agrees with Row: only type 0 has a row to size an archive by.
bool CardIsArchiveType(int cardType) { return cardType == 0; }

}  // namespace KV520
