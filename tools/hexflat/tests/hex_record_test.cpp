// The fields ParseHexRecord takes from a record text, for good and for broken texts.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hexflat/hex_record.h"

namespace {

using kv::hexflat::HexRecord;
using kv::hexflat::ParseHexRecord;

// Parses from a heap buffer of exactly the text's size, so that AddressSanitizer sees
// any read past the text.
HexRecord ParseExact(const std::string& text) {
  // No terminating NUL is copied, so even the one byte after the text lies outside the buffer.
  auto buffer = std::make_unique<char[]>(text.size());
  std::memcpy(buffer.get(), text.data(), text.size());
  return ParseHexRecord(std::string_view(buffer.get(), text.size()));
}

// Only the first byteCount bytes count; the rest of the array is not compared.
std::vector<uint8_t> DataOf(const HexRecord& record) {
  return {record.data.begin(), record.data.begin() + record.byteCount};
}

TEST(ParseHexRecord, ReadsCountAddressAndDataPairs) {
  struct Case {
    const char* name;
    std::string text;
    unsigned count;
    unsigned address;
    std::vector<uint8_t> data;
  };
  // In "0210" the address needs four digits at offset 2 but two remain, so it reads 0, and both
  // missing pairs read 0x00; in "G1001000AABB" the count reads 0 while the address still reads
  // 0x0010.
  const Case cases[] = {
      {"upper case", "04012300DEADBEEFC6\r\n", 4, 0x0123, {0xDE, 0xAD, 0xBE, 0xEF}},
      {"lower case", "03fffe00a1b2c3b1\n", 3, 0xFFFE, {0xA1, 0xB2, 0xC3}},
      {"type and checksum are not read", "02000004FFFF77", 2, 0x0000, {0xFF, 0xFF}},
      {"end record has no data", "00000001FF", 0, 0, {}},
      {"count not hexadecimal reads 0", "G1001000AABB", 0, 0x0010, {}},
      {"count with a blank reads 0", " 1001000AABB", 0, 0x0010, {}},
      {"address not hexadecimal reads 0", "02XY1000AABB", 2, 0, {0xAA, 0xBB}},
      {"too short for the address", "0210", 2, 0, {0x00, 0x00}},
      {"too short for the count", "1", 0, 0, {}},
      {"missing pairs read 0x00", "04000000AABB\r\n", 4, 0, {0xAA, 0xBB, 0x00, 0x00}},
      {"half pair at the end reads 0x00", "02000000AAB", 2, 0, {0xAA, 0x00}},
      {"non-hexadecimal pairs read 0x00", "03000000A;-1CC", 3, 0, {0x00, 0x00, 0xCC}},
  };
  for (const Case& c : cases) {
    HexRecord record = ParseExact(c.text);
    EXPECT_EQ(record.byteCount, c.count) << c.name;
    EXPECT_EQ(record.address, c.address) << c.name;
    EXPECT_EQ(DataOf(record), c.data) << c.name;
  }
}

// FF is the largest count and fills the whole array; the text is 517 characters, so the last pair
// at offset 516 has one digit only.
TEST(ParseHexRecord, FullRecordOf255BytesWithTheLastPairCut) {
  std::string text = "FF1234AA";
  for (int i = 0; i < 255; ++i) text += "5A";
  text.pop_back();  // the last pair loses its second digit
  HexRecord record = ParseExact(text);
  // ASSERT stops the test before any indexing if the count came out wrong.
  ASSERT_EQ(record.byteCount, 255);
  EXPECT_EQ(record.address, 0x1234);
  EXPECT_EQ(record.data[0], 0x5A);
  EXPECT_EQ(record.data[253], 0x5A);
  EXPECT_EQ(record.data[254], 0x00);
}

}  // namespace
