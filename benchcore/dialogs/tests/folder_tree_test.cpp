// The folder picker's tree and texts; the texts it gives are paths the image accepts.
#include "dialogs/folder_tree.h"

#include <gtest/gtest.h>

#include "cardos/debugger_vfs.h"

namespace benchcore::dialogs {
namespace {

// Root with folders 3F02 (holding 0002 and a file 0005) and 1000.
KV520::CDebuggerVfs ImageWithFolders() {
  // The image is built in memory; each step is checked so that a broken fixture shows up where it
  // happens.
  KV520::CDebuggerVfs image(0);
  EXPECT_EQ(image.CreateFolder(0x3F02, 2048), KV520::VFS_OK);
  EXPECT_EQ(image.CreateFolder(0x1000, 1024), KV520::VFS_OK);
  // Entering 3F02 makes the next folder and file go inside it; returning to the root afterwards
  // gives every test the same starting folder.
  EXPECT_EQ(image.ChangeDir("\\3F02"), KV520::VFS_OK);
  EXPECT_EQ(image.CreateFolder(0x0002, 512), KV520::VFS_OK);
  EXPECT_EQ(image.NewFile(0x0005, 0, 16), KV520::VFS_OK);
  EXPECT_EQ(image.ChangeDir("\\"), KV520::VFS_OK);
  return image;
}

// Finds a direct child by its shown text; returns nullptr when there is none, so tests can assert
// on it.
const FolderNode* Child(const FolderNode& node, const std::string& text) {
  for (const FolderNode& child : node.children) {
    if (child.text == text) return &child;
  }
  return nullptr;
}

TEST(FolderTree, ListsFoldersOnlyWithLowerCaseIds) {
  KV520::CDebuggerVfs image = ImageWithFolders();
  std::vector<std::string> lines;
  // The callback gathers the lines the listing reports; a well-formed image must report none.
  const FolderNode root = ListFolderTree(image, [&](const std::string& line) { lines.push_back(line); });
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(root.text, "\\");
  ASSERT_EQ(root.children.size(), 2u);
  // The child is looked up by its lower-case text, while its id keeps the value 0x3F02.
  const FolderNode* f3f02 = Child(root, "3f02");
  ASSERT_NE(f3f02, nullptr);
  EXPECT_EQ(f3f02->id, 0x3F02);
  ASSERT_EQ(f3f02->children.size(), 1u);  // the file 0005 is not listed
  EXPECT_EQ(f3f02->children[0].text, "0002");
  EXPECT_NE(Child(root, "1000"), nullptr);
}

TEST(FolderTree, ItemPathsAreAcceptedByChangeDir) {
  KV520::CDebuggerVfs image = ImageWithFolders();
  // Each case gives the item texts from the root down, the path built from them, and the folder
  // ChangeDir must reach: the root alone is a single backslash (folder 0x3F00), and deeper paths
  // begin and end with a backslash.
  struct Case {
    std::vector<std::string> texts;
    std::string path;
    uint16_t folder;
  } cases[] = {
      {{"\\"}, "\\", 0x3F00},
      {{"\\", "3f02"}, "\\3f02\\", 0x3F02},
      {{"\\", "3f02", "0002"}, "\\3f02\\0002\\", 0x0002},
      {{"\\", "1000"}, "\\1000\\", 0x1000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TreeItemPath(c.texts), c.path);
    ASSERT_EQ(image.ChangeDir(c.path.c_str()), KV520::VFS_OK) << c.path;
    EXPECT_EQ(image.GetCurrentFolder()->GetId(), c.folder) << c.path;
  }
}

TEST(FolderTree, TallTextAddsSortedLinesOnce) {
  // Input lines may end in LF or CRLF; the output joins them with CRLF and has no final line
  // ending.
  EXPECT_EQ(SortLines("\\b\\\r\n\\A\\\n\\c\\\r\n"), "\\A\\\r\n\\b\\\r\n\\c\\");
  // A path that is already present leaves the text unchanged, even when it is unsorted.
  EXPECT_EQ(AddPathLine("\\b\\\r\n\\a\\", "\\a\\", true), "\\b\\\r\n\\a\\");  // already there: unchanged
  // Trailing spaces are trimmed before the check, and with sorting on, the new line is placed in
  // order.
  EXPECT_EQ(AddPathLine("\\b\\  \r\n", "\\a\\", true), "\\a\\\r\n\\b\\");
  EXPECT_EQ(AddPathLine("\\b\\", "\\a\\", false), "\\b\\\r\n\\a\\");
  EXPECT_EQ(AddPathLine("", "\\a\\", false), "\\a\\");
  std::string many;
  for (int i = 0; i < 300; ++i) many += "x\n";
  // Three hundred "x" lines are cut to 256; each of 255 takes "x\r\n" and the last takes "x",
  // giving 255*3+1 = 766 = 256*3-2.
  EXPECT_EQ(SortLines(many).size(), 256u * 3 - 2);  // at most 256 lines
}

}  // namespace
}  // namespace benchcore::dialogs
