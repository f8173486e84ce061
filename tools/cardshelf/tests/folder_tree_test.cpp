// The folder tree's content, the tree's image commands, the PINs and the current path.
#include <gtest/gtest.h>

#include "cardshelf/current_path.h"
#include "cardshelf/folder_tree.h"
#include "cardshelf/list_commands.h"
#include "cardshelf/list_rows.h"
#include "scripted_user.h"
#include "vfs/kv520_vfs.h"

namespace kv::cardshelf {
namespace {

using testing::ScriptedUser;

// Flattens the tree depth first: each node's path comes before the paths of all its descendants,
// in the order of the vector.
std::vector<std::string> Paths(const std::vector<FolderNode>& nodes) {
  std::vector<std::string> paths;
  for (const FolderNode& node : nodes) {
    paths.push_back(node.record.path);
    for (const std::string& below : Paths(node.children)) paths.push_back(below);
  }
  return paths;
}

TEST(FolderTree, ListsFoldersInCreationOrderDepthFirstWithoutFiles) {
  KV520::CKV520Vfs vfs(0);
  ScriptedUser user;
  for (uint16_t id : {1, 2, 3}) ASSERT_TRUE(NewFolderCommand(vfs, user, {id, 4096, "", ""}));
  ASSERT_TRUE(NewFileCommand(vfs, user, 0x0004, 1, 10));
  // The folders 0021 and 0022 go into 0002 because it is made current here; the second ChangeDir
  // leaves 0002 current, which the last check expects FillFolder to keep.
  vfs.ChangeDir("\\0002");
  ASSERT_TRUE(NewFolderCommand(vfs, user, {0x0021, 1024, "", ""}));
  ASSERT_TRUE(NewFolderCommand(vfs, user, {0x0022, 1024, "", ""}));
  vfs.ChangeDir("\\0002");

  // FillFolder returns an empty result for a path that is missing (0009) or that names a file
  // (0004), and otherwise the folders under the path, with files left out.
  const auto tree = FillFolder(vfs, "\\");
  ASSERT_TRUE(tree);
  EXPECT_EQ(Paths(*tree),
            (std::vector<std::string>{"\\0001", "\\0002", "\\0002\\0021", "\\0002\\0022", "\\0003"}));
  EXPECT_EQ(Paths(*FillFolder(vfs, "\\0002")), (std::vector<std::string>{"\\0002\\0021", "\\0002\\0022"}));
  EXPECT_FALSE(FillFolder(vfs, "\\0009"));
  EXPECT_FALSE(FillFolder(vfs, "\\0004"));
  // The current folder is left where it was.
  EXPECT_EQ(vfs.GetCurrentFolder()->GetId(), 0x0002);
}

TEST(FolderTree, PathsOfAnyDepthStayWhole) {
  // The image class without the token's depth limit nests folders as deep as space allows.
  KV520::CVirtualFileSystem vfs(0);
  std::string deepest = "\\";
  for (int level = 0; level < 40; ++level) {
    // Each level's size is 102 bytes smaller than the one before it: level 0 asks for 61784 and
    // level 39 for 57806.
    ASSERT_EQ(vfs.CreateFolder(static_cast<uint16_t>(0x0A00 + level), 61886u - 102u * static_cast<uint32_t>(level + 1)), KV520::VFS_OK) << level;
    deepest = ChildPath(deepest, static_cast<uint16_t>(0x0A00 + level));
    ASSERT_EQ(vfs.ChangeDir(deepest.c_str()), KV520::VFS_OK);
  }
  // Each level adds a backslash and four hex digits, so 40 levels give a path of 200 characters,
  // past 127.
  ASSERT_GT(deepest.size(), 127u);
  ScriptedUser user;
  ASSERT_TRUE(NewFileCommand(vfs, user, 0x0001, 1, 4));
  const auto rows = BuildListRows(vfs, deepest);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].record.path, deepest + "\\0001");
  // The long path read back from the row resolves to the same entry, so lookup keeps the path
  // whole as well.
  EXPECT_EQ(FindEntryByPath(vfs, rows[0].record.path), rows[0].record.entry);
  std::vector<std::string> paths = Paths(*FillFolder(vfs, "\\"));
  EXPECT_EQ(paths.size(), 40u);
  EXPECT_EQ(paths.back(), deepest);
}

TEST(FolderTree, DeleteFolderAndEraseRootAskFirst) {
  KV520::CKV520Vfs vfs(0);
  ScriptedUser user;
  NewFolderCommand(vfs, user, {0x0001, 4096, "", ""});
  vfs.ChangeDir("\\0001");
  // The first answer declines and the second accepts. The declined call gives no success and
  // leaves the folder in place.
  user.asks = {false, true};
  EXPECT_FALSE(DeleteFolderCommand(vfs, user, "\\", 0x0001));
  EXPECT_NE(vfs.GetRoot()->GetFirstChild(), nullptr);
  EXPECT_EQ(DeleteFolderCommand(vfs, user, "\\", 0x0001), std::optional<bool>(true));
  EXPECT_EQ(vfs.FindFolder(0x0001), nullptr);
  EXPECT_EQ(user.asked, std::vector<std::string>(2, "确实要删除该目录么? "));

  // A file at the root makes the erase observable: GetFirstEntry is non-null before and null
  // after.
  NewFileCommand(vfs, user, 0x0002, 1, 10);
  user.asks = {false, true};
  EXPECT_FALSE(EraseRootCommand(vfs, user));
  EXPECT_NE(vfs.GetFirstEntry(), nullptr);
  EXPECT_TRUE(EraseRootCommand(vfs, user));
  EXPECT_EQ(vfs.GetFirstEntry(), nullptr);
  EXPECT_EQ(vfs.GetRoot()->GetId(), 0x3F00);
  EXPECT_EQ(user.asked.back(), "擦除根目录将导致整个虚拟文件系统清空, 确实要擦除么? ");
}

TEST(FolderPins, RoundTripTheTypedBytesAndKeepUnchangedPinsAsStored) {
  KV520::CKV520Vfs vfs(0);
  KV520::CFolderHeader& root = *vfs.GetRoot();
  const FolderPins defaults = ReadFolderPins(root);
  EXPECT_EQ(defaults.devPin, "409613754096137540961375");
  EXPECT_EQ(defaults.userPin, "40961375");

  // A stored PIN with bytes after a zero byte shows only its start; left unchanged, it
  // keeps every stored byte.
  const uint8_t odd[8] = {'1', '2', 0, '9', '9', 0, 0, 7};
  root.SetUserPin(odd);
  const FolderPins shown = ReadFolderPins(root);
  EXPECT_EQ(shown.userPin, "12");
  // Only the dev PIN differs from what was shown, so the user PIN's stored bytes, including those
  // after the zero byte, must survive the store.
  EXPECT_TRUE(StoreFolderPins(root, shown, {"口令", shown.userPin}));
  uint8_t user[8];
  root.GetUserPin(user);
  EXPECT_TRUE(std::equal(user, user + 8, odd));
  std::vector<uint8_t> dev(root.GetDevPinLength());
  root.GetDevPin(dev.data());
  // GBK bytes of the two characters, then zeros.
  EXPECT_EQ(std::vector<uint8_t>(dev.begin(), dev.begin() + 5), (std::vector<uint8_t>{0xBF, 0xDA, 0xC1, 0xEE, 0}));
  EXPECT_EQ(ReadFolderPins(root).devPin, "口令");
  // Storing the PINs exactly as read changes nothing and returns false.
  EXPECT_FALSE(StoreFolderPins(root, ReadFolderPins(root), ReadFolderPins(root)));
}

// The PIN lengths count GBK bytes: 8 and 24 of them, never half a character.
TEST(FolderPins, CutLongTextsToThePinLengthBetweenCharacters) {
  KV520::CKV520Vfs image(0);
  KV520::CFolderHeader& root = *image.GetRoot();
  const FolderPins shown = ReadFolderPins(root);
  // The dev text is 13 two-byte characters (26 bytes), cut to 12 (24 bytes). The user text is 7
  // digits plus one two-byte character (9 bytes), cut to the 7 digits because the whole character
  // would not fit in 8.
  EXPECT_TRUE(StoreFolderPins(root, shown, {"口令口令口令口令口令口令口", "1234567口"}));
  EXPECT_EQ(ReadFolderPins(root).devPin, "口令口令口令口令口令口令");  // 24 bytes
  EXPECT_EQ(ReadFolderPins(root).userPin, "1234567");
  // Plain ASCII is cut at the byte limit: 25 characters become 24, and 9 become 8.
  EXPECT_TRUE(StoreFolderPins(root, ReadFolderPins(root), {"0123456789" "0123456789" "01234", "123456789"}));
  EXPECT_EQ(ReadFolderPins(root).devPin, "0123456789" "0123456789" "0123");
  EXPECT_EQ(ReadFolderPins(root).userPin, "12345678");
}

TEST(CurrentPath, EveryWriteReachesTheListener) {
  std::vector<std::string> seen;
  SetPathChangedListener([&](const std::string& path) { seen.push_back(path); });
  // A 305-character path shows that path length does not stop the listener.
  const std::string deep = "\\0001" + std::string(300, 'x');
  SetCurrentPath("\\");
  SetCurrentPath(deep);
  // Once the listener is cleared, writes still update the current path but reach no one.
  SetPathChangedListener(nullptr);
  SetCurrentPath("\\0002");
  EXPECT_EQ(seen, (std::vector<std::string>{"\\", deep}));
  EXPECT_EQ(GetCurrentPath(), "\\0002");
}

}  // namespace
}  // namespace kv::cardshelf
