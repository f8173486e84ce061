// Record texts as ReadHexRecord splits them out of the raw input.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "hexflat/hex_record_reader.h"

namespace {

using kv::hexflat::kHexRecordEnd;
using kv::hexflat::kMaxRecordText;
using kv::hexflat::ReadHexRecord;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Every record text up to the end, read from an in-memory stream. Each return value
// must be the length of the text it came with.
std::vector<std::string> ReadAll(std::string input) {
  std::vector<std::string> records;
  if (input.empty()) return records;  // fmemopen refuses a zero-size buffer
  // The last entry is the tail the reader leaves at the end, marked "tail:".
  std::unique_ptr<std::FILE, FileCloser> file(fmemopen(input.data(), input.size(), "rb"));
  EXPECT_NE(file, nullptr);
  if (!file) return records;
  std::string text = "stale";
  int length;
  while ((length = ReadHexRecord(file.get(), text)) != kHexRecordEnd) {
    EXPECT_EQ(length, static_cast<int>(text.size()));
    records.push_back(text);
  }
  records.push_back("tail:" + text);
  EXPECT_EQ(ReadHexRecord(file.get(), text), kHexRecordEnd) << "the end stays the end";
  EXPECT_TRUE(text.empty()) << "nothing is left after the end";
  return records;
}

using Records = std::vector<std::string>;

TEST(ReadHexRecord, SplitsAtEveryColonAndLeavesTheTail) {
  struct Case {
    const char* name;
    std::string input;
    Records expected;
  };
  const Case cases[] = {
      {"data record then end record", ":0100000055AA\r\n:00000001FF\r\n",
       {"", "0100000055AA\r\n", "tail:00000001FF\r\n"}},
      {"text before the first colon", "junk:0100000055AA:", {"junk", "0100000055AA", "tail:"}},
      {"two colons in a row", "::AB:", {"", "", "AB", "tail:"}},
      {"blank lines belong to the record before", ":01\n\n; note\r\n:", {"", "01\n\n; note\r\n", "tail:"}},
      {"NUL bytes are kept", std::string(":A\0B:", 5), {"", std::string("A\0B", 3), "tail:"}},
      {"no colon at all", "0100000055AA\r\n", {"tail:0100000055AA\r\n"}},
      {"empty input", "", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadAll(c.input), c.expected) << c.name;
  }
}

TEST(ReadHexRecord, CutsAnOverlongRecordAndResumesAtTheNextColon) {
  std::string longText = "10000000" + std::string(70000 - 8, 'Z');
  Records records = ReadAll(":" + longText + ":0400100011223344\r\n:00000001FF");
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[1], longText.substr(0, kMaxRecordText));
  EXPECT_EQ(records[2], "0400100011223344\r\n");
}

}  // namespace
