// The card type table: the capacity and policy row of each token model an image is
// made for. Card type 0, the KV520, is the only row. The card functions are the only
// way in; each reads one field.
//
// A card type other than 0 (a default-constructed image holds -1) names no row: the
// functions then answer 0 for numbers, false for tests and an empty PIN, so a stray
// call never reads outside the table.
#pragma once

#include <cstdint>

namespace KV520 {

// Access bits of a file type.
constexpr uint8_t CARD_ACCESS_READ = 0x01;
constexpr uint8_t CARD_ACCESS_WRITE = 0x02;

struct CardTypeInfo {
  uint32_t capacity;
  uint32_t fileHeaderSize;
  uint32_t folderHeaderSize;
  uint32_t maxDepth;
  uint32_t maxOpenFiles;
  uint32_t maxEntries;
  uint32_t reservedIdCount;
  uint16_t reservedIds[3];
  uint32_t userPinLength;
  const char* defaultUserPin;
  uint32_t devPinLength;
  const char* defaultDevPin;
  uint32_t fileTypeCount;
  uint8_t fileAccess[5];
  uint32_t keyCount;
  uint32_t keyCodes[3];
  uint32_t keyBits[3];
};

extern const CardTypeInfo CardTypeTable[1];

uint32_t CardCapacity(int cardType);
uint32_t CardFileHeaderSize(int cardType);
uint32_t CardFolderHeaderSize(int cardType);
uint32_t CardMaxDepth(int cardType);
uint32_t CardMaxOpenFiles(int cardType);
uint32_t CardMaxEntries(int cardType);
bool CardIsReservedId(int cardType, uint16_t id);
uint32_t CardUserPinLength(int cardType);
const char* CardDefaultUserPin(int cardType);
uint32_t CardDevPinLength(int cardType);
const char* CardDefaultDevPin(int cardType);
uint32_t CardFileTypeCount(int cardType);
uint8_t CardFileAccess(int cardType, uint8_t fileType);
bool CardIsValidFileType(int cardType, uint32_t fileType);
bool CardIsRsaBitsAllowed(int cardType, uint32_t bits);
uint32_t CardRsaKeyBytes(int cardType, uint32_t keyCode);
bool CardIsArchiveType(int cardType);

}  // namespace KV520
