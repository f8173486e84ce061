// The dialogs' checks: tables of what they accept, refuse and put back into the fields.
#include <gtest/gtest.h>

#include "cardshelf/dialog_checks.h"

namespace kv::cardshelf {
namespace {

// Everything outside 0-9, a-f and A-F goes, including the "x" of "0x", blanks and multibyte
// characters: "3f0x1 中" keeps "3f01".
TEST(FilterHexInput, KeepsOnlyHexadecimalDigits) {
  EXPECT_EQ(FilterHexInput("12G4"), "124");
  EXPECT_EQ(FilterHexInput("3f0x1 中"), "3f01");
  EXPECT_EQ(FilterHexInput("aBcDeF09"), "aBcDeF09");
  EXPECT_EQ(FilterHexInput("ghij"), "");
}

// 4294967295 is the largest 32-bit value and passes; 4294967296 overflows. A blank inside ("1 2")
// or trailing letters ("12abc") refuse the whole field.
TEST(ParseUnsignedField, AcceptsOnlyUnsignedDecimalNumbers) {
  EXPECT_EQ(ParseUnsignedField(" 1024 "), 1024u);
  EXPECT_EQ(ParseUnsignedField("4294967295"), 4294967295u);
  for (const char* bad : {"", "-1", "abc", "12abc", "4294967296", "1 2"}) {
    EXPECT_FALSE(ParseUnsignedField(bad)) << bad;
  }
}

// A row of the check tables; `corrected` empty means the size field is left as typed.
struct FolderCase {
  const char* id;
  const char* size;
  uint32_t freeBytes;
  bool accepted;
  const char* message;
  std::optional<uint32_t> corrected;
};

// The IDs 3F00, 3F01 and 0 are reserved. A size of 0, or one above the free bytes, is corrected to
// the free bytes (5000); exactly 5000 passes, so the upper bound is inclusive. Text that is not a
// number gets the positive-integer message and no correction.
TEST(CheckNewFolder, RefusesEmptyAndReservedIdsAndSizesOutsideTheFreeSpace) {
  const FolderCase cases[] = {
      {"3F02", "10240", 61886, true, "", std::nullopt},
      {"3F00", "10240", 61886, false, "目录ID为保留,请更改！", std::nullopt},
      {"3f01", "10240", 61886, false, "目录ID为保留,请更改！", std::nullopt},
      {"0", "10240", 61886, false, "目录ID为保留,请更改！", std::nullopt},
      {"", "10240", 61886, false, "请输入文件ID！", std::nullopt},
      {"0001", "0", 5000, false, "当前文件夹剩余空间5000字节，不能大于该空间也不能小于或等于0", 5000},
      {"0001", "5001", 5000, false, "当前文件夹剩余空间5000字节，不能大于该空间也不能小于或等于0", 5000},
      {"0001", "5000", 5000, true, "", std::nullopt},
      {"0001", "-1", 5000, false, "请输入一个正整数。", std::nullopt},
      {"0001", "abc", 5000, false, "请输入一个正整数。", std::nullopt},
  };
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " " + c.size);
    const DialogCheck check = CheckNewFolder(c.id, c.size, c.freeBytes);
    EXPECT_EQ(check.accepted, c.accepted);
    EXPECT_EQ(check.message, c.message);
    EXPECT_EQ(check.correctedSize, c.corrected);
  }
  // An accepted check carries the parsed values: "3F02" as 0x3F02 and "10240" as 10240.
  const DialogCheck ok = CheckNewFolder("3F02", "10240", 61886);
  EXPECT_EQ(ok.id, 0x3F02);
  EXPECT_EQ(ok.size, 10240u);
}

// With 100 free bytes and a 16-byte header the largest size is 84; 85 and 0 are refused and
// corrected to 84. With 10 free bytes, 10 - 16 wraps to 4294967290, so 4000000000 is accepted.
TEST(CheckNewFile, SubtractsTheHeaderSizeWithUnsignedArithmetic) {
  const std::string range100 = "当前文件夹剩余空间100字节，不能大于剩余空间－文件头大小（16）,也不能小于或等于0";
  const FolderCase cases[] = {
      {"0001", "84", 100, true, "", std::nullopt},
      {"0001", "85", 100, false, range100.c_str(), 84},
      {"0001", "0", 100, false, range100.c_str(), 84},
      {"3F00", "10", 100, false, "文件ID为保留,请更改！", std::nullopt},
      {"", "10", 100, false, "请输入文件ID！", std::nullopt},
      // Fewer free bytes than a header: the difference wraps and any size but 0 passes.
      {"0001", "4000000000", 10, true, "", std::nullopt},
  };
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " " + c.size);
    const DialogCheck check = CheckNewFile(c.id, c.size, c.freeBytes, 16);
    EXPECT_EQ(check.accepted, c.accepted);
    EXPECT_EQ(check.message, c.message);
    EXPECT_EQ(check.correctedSize, c.corrected);
  }
}

// Import takes the reserved ID 3F00. 2990 exceeds 3000 - 16 = 2984 and is corrected to 2984.
TEST(CheckImport, RefusesAnEmptyIdButNotAReservedOne) {
  EXPECT_EQ(CheckImport("", "10", 3000, 16).message, "请输入文件ID！");
  EXPECT_TRUE(CheckImport("3F00", "10", 3000, 16).accepted);
  const DialogCheck check = CheckImport("0001", "2990", 3000, 16);
  EXPECT_FALSE(check.accepted);
  EXPECT_EQ(check.correctedSize, 2984u);
}

// A 5000-byte file, longer than the 3000 free bytes, is sized to 3000 - 16 = 2984. A 2990-byte
// file, shorter than the free bytes, keeps its own length. With 10 free bytes, less than a 16-byte
// header, no size is given and the message is shown.
TEST(BrowseImportFile, SizesTheFileToTheFreeSpace) {
  EXPECT_EQ(BrowseImportFile(5000, 3000, 16).size, 2984u);
  EXPECT_EQ(BrowseImportFile(2990, 3000, 16).size, 2990u);
  const BrowseResult tight = BrowseImportFile(5, 10, 16);
  EXPECT_FALSE(tight.size);
  EXPECT_EQ(tight.message, "当前目录空间不足建立文件!");
}

// Indexes past the drop-down's five items (5) or before them (-1) give type 0.
TEST(FileTypeOfIndex, MapsTheDropDownToFileTypes) {
  const uint32_t expected[] = {0, 4, 1, 2, 3, 0, 0};
  const int indexes[] = {0, 1, 2, 3, 4, 5, -1};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(FileTypeOfIndex(indexes[i]), expected[i]) << indexes[i];
}

// The serial prints as upper-case hexadecimal and the customer number as eight digits. "12" is
// padded to 0x12 followed by zero bytes. In "zz34" the pair "zz" keeps the previous 0x01 and "34"
// gives 0x34. Customer "12" is padded to "12000000", and "xyz" keeps the previous 7.
TEST(HardwareInfo, FormatsAndPadsSerialAndCustomerNumber) {
  const std::array<uint8_t, 8> serial{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  EXPECT_EQ(FormatHardwareSerial(serial), "0123456789ABCDEF");
  EXPECT_EQ(FormatCustomerNumber(0xBEEF), "0000BEEF");
  EXPECT_EQ(ParseHardwareSerial("0123456789abcdef", {}), serial);
  EXPECT_EQ(ParseHardwareSerial("12", {}), (std::array<uint8_t, 8>{0x12, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ParseHardwareSerial("zz34", serial), (std::array<uint8_t, 8>{0x01, 0x34, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ParseCustomerNumber("12", 7), 0x12000000u);
  EXPECT_EQ(ParseCustomerNumber("xyz", 7), 7u);
}

}  // namespace
}  // namespace kv::cardshelf
