// Moving the current folder by path texts and IDs, and reading hexadecimal IDs.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"
#include "vfs/hex_id.h"
#include "vfs/kv520_vfs.h"

namespace {

using namespace KV520;
using vfs_test::Gbk;

// Root 3F00 { 0001 { 0003 { } }, 0002 { }, 00AB { }, file 0005 }
class PathNavigation : public ::testing::Test {
 protected:
  // Folder 0001 gets 2000 bytes so that it can hold 0003. SetUp ends at the root through "\".
  void SetUp() override {
    ASSERT_EQ(image.CreateFolder(0x0001, 2000), VFS_OK);
    ASSERT_EQ(image.CreateFolder(0x0002, 200), VFS_OK);
    ASSERT_EQ(image.CreateFolder(0x00AB, 200), VFS_OK);
    ASSERT_EQ(image.NewFile(0x0005, FILE_TYPE_DATA, 1), VFS_OK);
    ASSERT_EQ(image.EnterFolder(0x0001), VFS_OK);
    ASSERT_EQ(image.CreateFolder(0x0003, 200), VFS_OK);
    ASSERT_EQ(image.ChangeDir("\\"), VFS_OK);
  }

  // The path as "\" or "\ID\ID" for messages and comparisons.
  std::string PathText() const {
    // A path of one entry holds only the root.
    if (image.GetPath().size() == 1) return "\\";
    std::string text;
    char id[8];
    for (size_t i = 1; i < image.GetPath().size(); ++i) {
      // The root at index 0 is skipped. Each ID is printed as "\" plus four uppercase hex digits,
      // 6 characters with the NUL, which fits id[8].
      std::snprintf(id, sizeof id, "\\%04X", image.GetPath()[i]->GetId());
      text += id;
    }
    return text;
  }

  CKV520Vfs image{0};
};

// Blanks around parts are skipped, hex digits may be in either case, and IDs may follow each other
// with a space or with no separator. A trailing "\" is allowed, and ".." at the root stays at the
// root.
TEST_F(PathNavigation, ValidTextsSelectTheirFolder) {
  struct Case {
    const char* start;
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"\\0001\\0003", "\\", "\\"},
      {"\\0001\\0003", "  \\ \t", "\\"},
      {"\\", "\\0001\\", "\\0001"},
      {"\\", "\\0001\\0003", "\\0001\\0003"},
      {"\\", "\\00ab", "\\00AB"},
      {"\\", " \\00Ab \\ ", "\\00AB"},
      {"\\", "..", "\\"},
      {"\\", "..\\", "\\"},
      {"\\", " .. ", "\\"},
      {"\\0001", "..", "\\"},
      {"\\0001\\0003", "..\\", "\\0001"},
      {"\\0001\\0003", "..", "\\0001"},
      {"\\0001", "..\\0002", "\\0002"},
      {"\\", "..\\0002", "\\0002"},
      {"\\0001\\0003", "..\\ 0003", "\\0001\\0003"},
      {"\\", "0001 0003", "\\0001\\0003"},
      {"\\", "00010003", "\\0001\\0003"},
      {"\\", "0001\\  0003", "\\0001\\0003"},
      {"\\0001", "0003", "\\0001\\0003"},
      {"\\", "\t0001\t", "\\0001"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(image.ChangeDir(c.start), VFS_OK) << c.start;
    EXPECT_EQ(image.ChangeDir(c.text), VFS_OK) << "'" << c.text << "' from " << c.start;
    EXPECT_EQ(PathText(), c.expected) << "'" << c.text << "' from " << c.start;
  }
}

// Each text is refused from "\0001" with VFS_SUB_INVALID_PATH, and the path is kept. The texts
// include lone or extra dots, fewer than four digits, non-hex digits, empty or blank text, doubled
// backslashes, and a blank between "\" and an ID.
TEST_F(PathNavigation, InvalidTextsLeaveThePath) {
  const char* texts[] = {".",    " .",   "...",  "..a",       ".. a",          ". .",  "000",
                         "00G1", "",     "   ",  "\\\\",      "\\0001\\\\0003", "0001\\\\", "\\\\0001",
                         "0001x", "0001 000", "..\\\\", "\\ 12"};
  for (const char* text : texts) {
    ASSERT_EQ(image.ChangeDir("\\0001"), VFS_OK);
    EXPECT_EQ(image.ChangeDir(text), VFS_E_UNKNOWN) << "'" << text << "'";
    EXPECT_EQ(image.GetSubError(), VFS_SUB_INVALID_PATH) << "'" << text << "'";
    EXPECT_EQ(PathText(), "\\0001") << "'" << text << "'";
  }
  EXPECT_EQ(image.GetErrorText(VFS_E_UNKNOWN), Gbk("无效的路径"));
  // A null text is refused like an invalid one.
  EXPECT_EQ(image.ChangeDir(nullptr), VFS_E_UNKNOWN);
  // Success does not clear the detail: it describes the last VFS_E_UNKNOWN.
  ASSERT_EQ(image.ChangeDir("\\\\"), VFS_E_UNKNOWN);
  ASSERT_EQ(image.CreateFolder(0x0100, 200), VFS_OK);
  EXPECT_EQ(image.GetSubError(), VFS_SUB_INVALID_PATH);
}

// Each text is well formed but names a missing folder, a file, or a folder under the wrong parent.
// The whole path is restored, not just its last step.
TEST_F(PathNavigation, MissingFolderLeavesThePathAsItWas) {
  ASSERT_EQ(image.ChangeDir("\\0001\\0003"), VFS_OK);
  const std::vector<CFolderHeader*> before = image.GetPath();
  for (const char* text : {"\\0001\\0009", "0004", "..\\0009", "\\0005", "\\0001\\0003\\0001"}) {
    EXPECT_EQ(image.ChangeDir(text), VFS_E_UNKNOWN) << text;
    EXPECT_EQ(image.GetErrorText(VFS_E_UNKNOWN), Gbk("目录不存在")) << text;
    EXPECT_EQ(image.GetPath(), before) << text;
  }
}

TEST_F(PathNavigation, NavigationTouchesNeitherHandlesNorTheModifiedFlag) {
  // The copy starts unmodified, so the IsModified check covers navigation only.
  CKV520Vfs fresh(image);
  CFileHeader* handle = nullptr;
  ASSERT_EQ(fresh.OpenFile(0x0005, &handle), VFS_OK);
  ASSERT_EQ(fresh.ChangeDir("\\0001\\0003"), VFS_OK);
  ASSERT_EQ(fresh.ChangeDir(".."), VFS_OK);
  ASSERT_EQ(fresh.EnterFolder(0x0003), VFS_OK);
  EXPECT_FALSE(fresh.IsModified());
  EXPECT_EQ(fresh.GetOpenFiles(), (std::vector<CFileHeader*>{handle}));
}

// EnterFolder looks only among the current folder's direct children, and refuses files the same
// way as missing folders.
TEST_F(PathNavigation, EnterFolderTakesChildFoldersOnly) {
  EXPECT_EQ(image.EnterFolder(0x0005), VFS_E_UNKNOWN);  // a file
  EXPECT_EQ(image.GetSubError(), VFS_SUB_DIR_NOT_FOUND);
  EXPECT_EQ(image.EnterFolder(0x0003), VFS_E_UNKNOWN);  // not a child of the root
  EXPECT_EQ(image.EnterFolder(0x0001), VFS_OK);
  EXPECT_EQ(image.EnterFolder(0x0003), VFS_OK);
  EXPECT_EQ(PathText(), "\\0001\\0003");
}

// ParseHexId needs four hex digits at the start and ignores what follows. Any failure, such as a
// blank, an "0x" prefix or a sign, leaves id unchanged.
TEST(HexId, ReadsExactlyFourDigits) {
  uint16_t id = 0x7777;
  EXPECT_TRUE(ParseHexId("0a1F", id));
  EXPECT_EQ(id, 0x0A1F);
  EXPECT_TRUE(ParseHexId("FFFF and more", id));
  EXPECT_EQ(id, 0xFFFF);
  id = 0x7777;
  for (const char* text : {"", "012", "01 2", "0x12", "g000", "-001"}) {
    EXPECT_FALSE(ParseHexId(text, id)) << "'" << text << "'";
  }
  EXPECT_EQ(id, 0x7777);  // untouched on failure
}

TEST(HexId, DigitValues) {
  EXPECT_EQ(HexDigitValue('0'), 0);
  EXPECT_EQ(HexDigitValue('9'), 9);
  EXPECT_EQ(HexDigitValue('a'), 10);
  EXPECT_EQ(HexDigitValue('F'), 15);
  // '/', ':', '@' and '`' sit right next to the digit and letter ranges. '\xB0' is a byte above
  // 0x7F.
  for (char c : {'g', 'G', '/', ':', '@', '`', '\0', ' ', '\xB0'}) EXPECT_EQ(HexDigitValue(c), -1) << int(c);
}

}  // namespace
