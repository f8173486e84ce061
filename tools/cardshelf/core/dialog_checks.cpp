// The dialogs' checks and conversions.
#include "cardshelf/dialog_checks.h"

#include <cstdio>

#include "cardshelf/texts.h"
#include "cardshelf/user_port.h"

namespace kv::cardshelf {
namespace {

// Returns -1 for anything that is not a hexadecimal digit, which callers use as the stop signal.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Reads up to `digits` hexadecimal digits from the start; nothing without a first digit.
std::optional<uint32_t> ReadHex(std::string_view text, size_t digits) {
  // Stops at the first non-hex character or after `digits` of them, e.g. "3F0G" with 4 gives
  // 0x3F0. Callers pass at most 8 digits, so value stays within 32 bits.
  uint32_t value = 0;
  size_t used = 0;
  while (used < digits && used < text.size() && HexValue(text[used]) >= 0) {
    value = value * 16 + static_cast<uint32_t>(HexValue(text[used]));
    ++used;
  }
  if (used == 0) return std::nullopt;
  return value;
}

// Only the folder and new-file checks refuse these IDs; CheckImport does not.
bool IsReservedId(uint16_t id) { return id == 0x0000 || id == 0x3F00 || id == 0x3F01; }

DialogCheck Refuse(std::string message, std::optional<uint32_t> size = std::nullopt) {
  DialogCheck check;
  check.message = std::move(message);
  check.correctedSize = size;
  return check;
}

// The size check of the file and import dialogs: 32-bit unsigned, so fewer free bytes than
// a header wrap around and let every size but 0 through (the image refuses it later).
DialogCheck CheckFileSize(uint16_t id, uint32_t size, uint32_t freeBytes, uint32_t header) {
  // Example: 100 free and a 16-byte header give room 84, so size 84 passes and 85 is refused with
  // 84 offered. The message shows the values cast to signed 32-bit, so free counts above
  // 2147483647 print as negative.
  const uint32_t room = freeBytes - header;
  if (size != 0 && size <= room) {
    DialogCheck check;
    check.accepted = true;
    check.id = id;
    check.size = size;
    return check;
  }
  return Refuse(FormatText(text::kFileSizeRange, {std::to_string(static_cast<int32_t>(freeBytes)),
                                                  std::to_string(static_cast<int32_t>(header))}),
                room);
}

struct IdAndSize {
  uint16_t id = 0;
  uint32_t size = 0;
};

// What every ID-and-size dialog reads first: the size as the framework's data exchange
// reads it, then an ID of at least one hexadecimal digit.
std::optional<IdAndSize> ReadIdAndSize(std::string_view idText, std::string_view sizeText, DialogCheck& refusal) {
  // The size is read before the ID, so when both are bad the size message is the one shown.
  const std::optional<uint32_t> size = ParseUnsignedField(sizeText);
  if (!size) {
    refusal = Refuse(text::kEnterPositiveInteger);
    return std::nullopt;
  }
  const std::optional<uint16_t> id = ParseIdField(idText);
  if (!id) {
    refusal = Refuse(text::kEnterId);
    return std::nullopt;
  }
  return IdAndSize{*id, *size};
}


}  // namespace

// Keeps hex digits in their order and drops everything else, e.g. "3f 0x1" becomes "3f01".
std::string FilterHexInput(std::string_view text) {
  std::string clean;
  for (char c : text) {
    if (HexValue(c) >= 0) clean += c;
  }
  return clean;
}

// Only spaces and tabs are trimmed, and only at the ends. There is no sign, and an inner blank
// refuses ("1 2"). The check after each digit keeps the 64-bit value from overflowing and refuses
// 4294967296 and above.
std::optional<uint32_t> ParseUnsignedField(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

// Only the first four hex digits count and the rest is ignored: "12345" gives 0x1234 and "3F00zz"
// gives 0x3F00.
std::optional<uint16_t> ParseIdField(std::string_view text) {
  const std::optional<uint32_t> value = ReadHex(text, 4);
  if (!value) return std::nullopt;
  return static_cast<uint16_t>(*value);
}

// No header is taken off here: the size must be 1 to freeBytes, and a refusal offers freeBytes
// itself.
DialogCheck CheckNewFolder(std::string_view idText, std::string_view sizeText, uint32_t freeBytes) {
  DialogCheck refusal;
  const std::optional<IdAndSize> fields = ReadIdAndSize(idText, sizeText, refusal);
  if (!fields) return refusal;
  if (IsReservedId(fields->id)) return Refuse(text::kFolderIdReserved);
  if (fields->size != 0 && fields->size <= freeBytes) {
    DialogCheck check;
    check.accepted = true;
    check.id = fields->id;
    check.size = fields->size;
    return check;
  }
  return Refuse(FormatText(text::kFolderSizeRange, {std::to_string(static_cast<int32_t>(freeBytes))}), freeBytes);
}

DialogCheck CheckNewFile(std::string_view idText, std::string_view sizeText, uint32_t freeBytes,
                         uint32_t fileHeaderSize) {
  DialogCheck refusal;
  const std::optional<IdAndSize> fields = ReadIdAndSize(idText, sizeText, refusal);
  if (!fields) return refusal;
  if (IsReservedId(fields->id)) return Refuse(text::kFileIdReserved);
  return CheckFileSize(fields->id, fields->size, freeBytes, fileHeaderSize);
}

DialogCheck CheckImport(std::string_view idText, std::string_view sizeText, uint32_t freeBytes,
                        uint32_t fileHeaderSize) {
  DialogCheck refusal;
  const std::optional<IdAndSize> fields = ReadIdAndSize(idText, sizeText, refusal);
  if (!fields) return refusal;
  return CheckFileSize(fields->id, fields->size, freeBytes, fileHeaderSize);
}

// The first test keeps freeBytes - fileHeaderSize from wrapping. With 100 free and a 16-byte
// header, a 200-byte file gives 84 and a 50-byte file gives 50.
BrowseResult BrowseImportFile(uint64_t fileLength, uint32_t freeBytes, uint32_t fileHeaderSize) {
  if (freeBytes < fileHeaderSize) return {std::nullopt, text::kNoRoomForFile};
  if (fileLength > freeBytes) return {freeBytes - fileHeaderSize, {}};
  return {static_cast<uint32_t>(fileLength), {}};
}

// Maps the list index to a type number, e.g. index 1 gives 4; an index outside 0 to 4 gives 0.
uint32_t FileTypeOfIndex(int index) {
  static constexpr uint32_t kTypes[] = {0, 4, 1, 2, 3};
  return index >= 0 && index < 5 ? kTypes[index] : 0;
}

// 16 hex digits and the NUL fit in 24 bytes.
std::string FormatHardwareSerial(const std::array<uint8_t, 8>& s) {
  char text[24];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X%02X%02X%02X%02X", s[0], s[1], s[2], s[3], s[4], s[5], s[6],
                s[7]);
  return text;
}

std::string FormatCustomerNumber(uint32_t customer) {
  char text[12];
  std::snprintf(text, sizeof text, "%08X", customer);
  return text;
}

// Short text is padded so that every two-character window exists: "12" reads as bytes 12 00 00 00
// 00 00 00 00. A window with no leading hex digit keeps the previous byte, and "A?" reads as 0x0A.
// Text past 16 characters is ignored.
std::array<uint8_t, 8> ParseHardwareSerial(std::string_view text, const std::array<uint8_t, 8>& previous) {
  std::string padded(text);
  if (padded.size() < 16) padded += "0000000000000000";
  std::array<uint8_t, 8> serial = previous;
  for (size_t i = 0; i < 8; ++i) {
    const std::optional<uint32_t> pair = ReadHex(std::string_view(padded).substr(i * 2, 2), 2);
    if (pair) serial[i] = static_cast<uint8_t>(*pair);
  }
  return serial;
}

// Padding goes on the right, so "AB" reads as 0xAB000000. Text that does not start with a hex
// digit keeps `previous`.
uint32_t ParseCustomerNumber(std::string_view text, uint32_t previous) {
  std::string padded(text);
  if (padded.size() < 8) padded += "00000000";
  return ReadHex(padded, 8).value_or(previous);
}

}  // namespace kv::cardshelf
