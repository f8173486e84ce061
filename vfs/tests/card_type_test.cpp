// The card type table's queries for the KV520 row and for types that name no row.
#include <cstring>

#include <gtest/gtest.h>

#include "vfs/card_type.h"

namespace {

using namespace KV520;

TEST(CardType, Kv520Figures) {
  // Capacity 61988 is the total that an archive's free figures and headers must add up to, and 16
  // and 102 are the per-file and per-folder header costs in that sum.
  EXPECT_EQ(CardCapacity(0), 61988u);
  EXPECT_EQ(CardFileHeaderSize(0), 16u);
  EXPECT_EQ(CardFolderHeaderSize(0), 102u);
  EXPECT_EQ(CardMaxDepth(0), 3u);
  EXPECT_EQ(CardMaxOpenFiles(0), 3u);
  EXPECT_EQ(CardMaxEntries(0), 255u);
  EXPECT_EQ(CardUserPinLength(0), 8u);
  EXPECT_EQ(CardDevPinLength(0), 24u);
  EXPECT_EQ(std::memcmp(CardDefaultUserPin(0), "40961375", 8), 0);
  EXPECT_EQ(std::memcmp(CardDefaultDevPin(0), "409613754096137540961375", 24), 0);
  EXPECT_EQ(CardFileTypeCount(0), 5u);
}

TEST(CardType, ReservedIds) {
  struct {
    uint16_t id;
    bool reserved;
  } cases[] = {{0x3F00, true}, {0x0000, true}, {0x3F01, true}, {0x3F02, false}, {0x0001, false}, {0xFFFF, false}};
  for (auto c : cases) EXPECT_EQ(CardIsReservedId(0, c.id), c.reserved) << std::hex << c.id;
}

TEST(CardType, FileTypesAndAccess) {
  // These are the expected access codes for file types 0 to 4; type 5 is invalid and gets access
  // 0.
  const uint8_t access[] = {2, 3, 3, 2, 0};
  for (uint8_t type = 0; type < 5; ++type) {
    EXPECT_TRUE(CardIsValidFileType(0, type));
    EXPECT_EQ(CardFileAccess(0, type), access[type]);
  }
  EXPECT_FALSE(CardIsValidFileType(0, 5));
  EXPECT_FALSE(CardIsValidFileType(0, 0xFF));
  // The type is taken as a byte: 0x100 is type 0.
  EXPECT_TRUE(CardIsValidFileType(0, 0x100));
  EXPECT_EQ(CardFileAccess(0, 5), 0);
}

TEST(CardType, RsaKeySizes) {
  EXPECT_TRUE(CardIsRsaBitsAllowed(0, 512));
  EXPECT_TRUE(CardIsRsaBitsAllowed(0, 1024));
  EXPECT_TRUE(CardIsRsaBitsAllowed(0, 2048));
  EXPECT_FALSE(CardIsRsaBitsAllowed(0, 768));
  EXPECT_FALSE(CardIsRsaBitsAllowed(0, 4096));
  // The size codes 0x10, 0x00 and 0x20 give 64, 128 and 256 bytes, that is 512, 1024 and 2048
  // bits; any other code gives 0.
  EXPECT_EQ(CardRsaKeyBytes(0, 0x10), 64u);
  EXPECT_EQ(CardRsaKeyBytes(0, 0x00), 128u);
  EXPECT_EQ(CardRsaKeyBytes(0, 0x20), 256u);
  EXPECT_EQ(CardRsaKeyBytes(0, 0x30), 0u);
  // Compared as a byte.
  EXPECT_EQ(CardRsaKeyBytes(0, 0x110), 64u);
}

TEST(CardType, ArchiveTypeIsOnlyZero) {
  EXPECT_TRUE(CardIsArchiveType(0));
  EXPECT_FALSE(CardIsArchiveType(1));
  EXPECT_FALSE(CardIsArchiveType(-1));
}

TEST(CardType, TypesWithoutARowAnswerSafely) {
  // Types -1, 1 and 1000 name no row, so every query answers zero, false or an empty string rather
  // than failing.
  for (int type : {-1, 1, 1000}) {
    EXPECT_EQ(CardCapacity(type), 0u);
    EXPECT_EQ(CardMaxEntries(type), 0u);
    EXPECT_FALSE(CardIsReservedId(type, 0x3F00));
    EXPECT_STREQ(CardDefaultUserPin(type), "");
    EXPECT_STREQ(CardDefaultDevPin(type), "");
    EXPECT_FALSE(CardIsValidFileType(type, 0));
    EXPECT_EQ(CardFileAccess(type, 0), 0);
    EXPECT_FALSE(CardIsRsaBitsAllowed(type, 1024));
    EXPECT_EQ(CardRsaKeyBytes(type, 0), 0u);
  }
}

}  // namespace
