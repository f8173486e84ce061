// The dialogs' checks and conversions, without a window: what the new-folder, new-file,
// import and hardware-information dialogs accept, the messages they answer and the values
// they put back into their fields.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kv::cardshelf {

// The text of an ID field with everything but 0-9, a-f and A-F removed.
std::string FilterHexInput(std::string_view text);

// The framework's reading of an unsigned number field: blanks around decimal digits that
// fit 32 bits; nothing for anything else ("-1", "abc", "").
std::optional<uint32_t> ParseUnsignedField(std::string_view text);

// At most the first four characters read as hexadecimal digits; nothing when the first
// is not one.
std::optional<uint16_t> ParseIdField(std::string_view text);

// The answer of a dialog's OK: close with OK, or stay open with a message and, for a
// refused size, the value the size field now shows.
struct DialogCheck {
  bool accepted = false;
  std::string message;
  std::optional<uint32_t> correctedSize;
  uint16_t id = 0;   // when accepted
  uint32_t size = 0; // when accepted
};

DialogCheck CheckNewFolder(std::string_view idText, std::string_view sizeText, uint32_t freeBytes);
DialogCheck CheckNewFile(std::string_view idText, std::string_view sizeText, uint32_t freeBytes,
                         uint32_t fileHeaderSize);
// The import dialog also refuses an empty ID, which no file could be made from.
DialogCheck CheckImport(std::string_view idText, std::string_view sizeText, uint32_t freeBytes,
                        uint32_t fileHeaderSize);

// Browsing a disk file of `fileLength` bytes in the import dialog: the size the field
// takes, or the message "当前目录空间不足建立文件!" (fields unchanged).
struct BrowseResult {
  std::optional<uint32_t> size;
  std::string message;
};
BrowseResult BrowseImportFile(uint64_t fileLength, uint32_t freeBytes, uint32_t fileHeaderSize);

// The drop-down's index to a file type: 0->0, 1->4, 2->1, 3->2, 4->3, others 0.
uint32_t FileTypeOfIndex(int index);
// The drop-down's items, in order.
inline constexpr std::array<const char*, 5> kFileTypeItems = {"可执行文件", "内部可执行文件（不可写)", "内部数据文件",
                                                              "公钥文件", "私钥文件"};

// The hardware-information dialog's texts and what OK stores.
std::string FormatHardwareSerial(const std::array<uint8_t, 8>& serial);
std::string FormatCustomerNumber(uint32_t customer);
// Pads short texts with zero digits and reads 8 pairs of hexadecimal digits; a pair that
// starts with no digit keeps the byte it replaces.
std::array<uint8_t, 8> ParseHardwareSerial(std::string_view text, const std::array<uint8_t, 8>& previous);
uint32_t ParseCustomerNumber(std::string_view text, uint32_t previous);

}  // namespace kv::cardshelf
