// Status words to result codes: the incorrect-PIN rule, the table and raw words.
#include "internal/status_words.h"

#include <gtest/gtest.h>

#include "kv520_32.h"

namespace {

using kv::devlib::MapStatusWord;

TEST(StatusWords, MapsTheDocumentedWordsAndPassesOthersRaw) {
  struct Case {
    uint8_t sw1, sw2;
    uint32_t code;
  } cases[] = {
      {0x90, 0x00, KV_S_SUCCESS},
      {0x63, 0xC3, 0xF0000CC3},  // tries left in SW2
      {0x63, 0x02, 0xF0000C02},
      {0x63, 0x00, 0xF0000C00},
      {0x6D, 0x8B, 0xF0000C00},  // blocked-by-count form: no tries left
      {0x65, 0xE0, KV_E_GENERAL_FILESYSTEM},
      {0x65, 0xE7, KV_E_GENERAL_FILESYSTEM},
      {0x65, 0xEF, KV_E_GENERAL_FILESYSTEM},
      {0x65, 0xF0, 0x000065F0},
      {0x6A, 0x8A, 0x00006A8A},
      {0x6A, 0x82, KV_E_FILE_NOT_FOUND},
      {0x6A, 0x83, KV_E_FILE_NOT_FOUND},
      {0x6D, 0x83, KV_E_INVALID_PARAMETER},
      {0x6D, 0x87, KV_E_INVALID_PARAMETER},
      {0x6D, 0x8C, KV_E_UNSUPPORTED},
      {0x67, 0x00, KV_E_OFFSET_BEYOND},
      {0x69, 0x83, KV_E_PIN_BLOCKED},
      {0x6D, 0x00, 0x00006D00},
      {0x6E, 0x00, 0x00006E00},
      {0x00, 0x00, 0x00000000},  // unknown, and happens to read as success
  };
  for (const auto& c : cases)
    EXPECT_EQ(MapStatusWord(c.sw1, c.sw2), c.code) << std::hex << int{c.sw1} << " " << int{c.sw2};
}

TEST(StatusWords, TableHasFortyFiveDistinctEntriesAndNoIncorrectPinRows) {
  EXPECT_EQ(std::size(kv::devlib::StatusWordMap), 45u);
  for (size_t i = 0; i < std::size(kv::devlib::StatusWordMap); ++i) {
    const auto& e = kv::devlib::StatusWordMap[i];
    EXPECT_NE(e.sw1, 0x63);
    for (size_t j = 0; j < i; ++j)
      EXPECT_FALSE(kv::devlib::StatusWordMap[j].sw1 == e.sw1 && kv::devlib::StatusWordMap[j].sw2 == e.sw2);
    EXPECT_EQ(MapStatusWord(e.sw1, e.sw2), e.code);
  }
}

}  // namespace
