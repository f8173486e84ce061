// The image object's construction, copying, clearing and queries.
#include <cstring>

#include <gtest/gtest.h>

#include "test_support.h"
#include "vfs/kv520_vfs.h"

namespace {

using namespace KV520;
using vfs_test::ChildIds;
using vfs_test::Gbk;
using vfs_test::RootTotal;

// A card-type constructor installs a fresh root at once. The expected sizes and pins below are the
// card-0 values that the image reads from its card tables.
TEST(ImageTree, NewImageHasOnlyItsRoot) {
  CKV520Vfs image(0);
  CFolderHeader* root = image.GetCurrentFolder();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root, image.GetRoot());
  EXPECT_EQ(root->GetId(), 0x3F00);
  // Free bytes are the card capacity minus one folder header size. The statistics below report
  // 61988 in total, so the root's own header takes the 102-byte gap.
  EXPECT_EQ(root->GetFreeSize(), 61886u);
  EXPECT_EQ(root->GetFirstChild(), nullptr);
  uint8_t user[8], dev[24];
  root->GetUserPin(user);
  root->GetDevPin(dev);
  EXPECT_EQ(std::memcmp(user, "40961375", 8), 0);
  EXPECT_EQ(std::memcmp(dev, "409613754096137540961375", 24), 0);

  const CFolderStatistics stats = image.GetFolderStatistics(*root);
  EXPECT_EQ(stats.GetTotalSize(), 61988u);
  EXPECT_EQ(stats.GetFreeSize(), 61886u);
  EXPECT_EQ(stats.GetFolderCount(), 1u);
  EXPECT_EQ(stats.GetFileCount(), 0u);
  EXPECT_EQ(stats.GetDataSize(), 0u);

  EXPECT_EQ(image.GetCardType(), 0);
  EXPECT_FALSE(image.IsModified());
  EXPECT_EQ(image.GetSubError(), VFS_SUB_NONE);
  // For VFS_E_UNKNOWN the image reports its detail text, and a fresh image has no detail, so this
  // is the detail table's code-0 text rather than the result table's own text for that code.
  EXPECT_EQ(image.GetErrorText(VFS_E_UNKNOWN), Gbk("没有错误"));
  EXPECT_EQ(image.GetErrorText(VFS_E_NO_SPACE), Gbk("文件夹空间不足"));
  EXPECT_EQ(image.GetFileHeaderSize(), 16u);
  EXPECT_EQ(image.GetUserPinLength(), 8u);
  EXPECT_EQ(image.GetDevPinLength(), 24u);
}

// The default constructor installs no root and keeps card type -1, so every lookup finds nothing
// and every edit fails without touching memory.
TEST(ImageTree, ObjectWithoutTreeRefusesWorkSafely) {
  CKV520Vfs image;
  EXPECT_EQ(image.GetCardType(), -1);
  EXPECT_EQ(image.GetCurrentFolder(), nullptr);
  EXPECT_EQ(image.GetFirstEntry(), nullptr);
  EXPECT_FALSE(image.IdExists(1));
  EXPECT_EQ(image.CreateFolder(1, 200), VFS_E_UNKNOWN);
  // Creating a folder with no current folder stores a detail code, and GetErrorText now returns
  // that detail instead of the generic text.
  EXPECT_EQ(image.GetErrorText(VFS_E_UNKNOWN), Gbk("目录不存在"));
  CFileHeader* file = nullptr;
  EXPECT_EQ(image.AddFile(1, 1, 10, &file), VFS_E_UNKNOWN);
  EXPECT_EQ(image.OpenFile(1, &file), VFS_E_FILE_NOT_FOUND);
  EXPECT_EQ(image.ChangeDir("\\"), VFS_E_UNKNOWN);
  EXPECT_EQ(image.GenerateRsaKeyPair(1, 2, 1024), VFS_E_INVALID_LENGTH);  // no card type, no key sizes
  // Clear returns at once when there is no root, even with createRoot true, so it cannot give a
  // default-constructed object a tree.
  image.Clear(true);
  EXPECT_EQ(image.GetRoot(), nullptr);
  EXPECT_FALSE(image.IsModified());
}

// Each new entry is linked in at the head of the current folder's list, so iteration runs from
// newest to oldest.
TEST(ImageTree, ChildrenListNewestFirst) {
  CKV520Vfs image(0);
  ASSERT_EQ(image.CreateFolder(0x0001, 200), VFS_OK);
  ASSERT_EQ(image.NewFile(0x0002, FILE_TYPE_DATA, 10), VFS_OK);
  ASSERT_EQ(image.CreateFolder(0x0003, 300), VFS_OK);
  EXPECT_EQ(ChildIds(*image.GetRoot()), (std::vector<uint16_t>{3, 2, 1}));
  EXPECT_EQ(image.GetFirstEntry()->GetId(), 3);
  EXPECT_EQ(image.FindFolder(0x0001)->GetId(), 1);
  EXPECT_EQ(image.FindFolder(0x0002), nullptr);  // a file is no folder
  EXPECT_EQ(image.FindFile(0x0002)->GetSize(), 10u);
  // FindFile skips folders just as FindFolder skips files, so id 3 is not found here.
  EXPECT_EQ(image.FindFile(0x0003), nullptr);

  uint32_t count = 0;
  EXPECT_TRUE(image.IdExists(0x0002, &count));
  EXPECT_EQ(count, 2u);  // examined up to and including the match
  EXPECT_FALSE(image.IdExists(0x0009, &count));
  EXPECT_EQ(count, 3u);  // all children
  // IdExists checks files and folders alike, but only the direct children of the given folder.
  // Folder 0001 is empty, so the search below finds nothing.
  EXPECT_TRUE(image.IdExists(0x0002, nullptr, image.GetRoot()));
  EXPECT_FALSE(image.IdExists(0x0002, nullptr, image.FindFolder(0x0001)));
}

TEST(ImageTree, StatisticsCountTheWholeSubtree) {
  CKV520Vfs image(0);
  CFolderHeader* sub = nullptr;
  ASSERT_EQ(image.CreateFolder(0x0001, 1000, &sub), VFS_OK);
  ASSERT_EQ(image.NewFile(0x0002, FILE_TYPE_DATA, 30), VFS_OK);
  // ChangeDir takes the id as four hex digits and makes 0001 the current folder, so the next two
  // entries go inside it.
  ASSERT_EQ(image.ChangeDir("0001"), VFS_OK);
  ASSERT_EQ(image.CreateFolder(0x0003, 400), VFS_OK);
  ASSERT_EQ(image.NewFile(0x0004, FILE_TYPE_EXE, 50), VFS_OK);

  const CFolderStatistics subStats = image.GetFolderStatistics(*sub);
  EXPECT_EQ(subStats.GetTotalSize(), 1000u);  // the folder's whole allocation
  // 102 is the same folder-header gap seen at the root, 400 is the child folder's whole
  // allocation, and 66 is the file's 50 data bytes plus the 16-byte file header.
  EXPECT_EQ(subStats.GetFreeSize(), 1000u - 102 - 400 - 66);
  EXPECT_EQ(subStats.GetFolderCount(), 2u);
  EXPECT_EQ(subStats.GetFileCount(), 1u);
  EXPECT_EQ(subStats.GetDataSize(), 50u);

  const CFolderStatistics rootStats = image.GetFolderStatistics(*image.GetRoot());
  EXPECT_EQ(rootStats.GetTotalSize(), 61988u);
  // The root's statistics walk the whole subtree, so they count the root itself and both nested
  // folders.
  EXPECT_EQ(rootStats.GetFolderCount(), 3u);
  EXPECT_EQ(rootStats.GetFileCount(), 2u);
  // Data size sums only file contents, 30 + 50, with no header bytes.
  EXPECT_EQ(rootStats.GetDataSize(), 80u);
}

// An image with two levels below the root, folders of several children each.
CKV520Vfs BuildNested() {
  CKV520Vfs image(0);
  EXPECT_EQ(image.CreateFolder(0x00A1, 2000), VFS_OK);
  EXPECT_EQ(image.NewFile(0x00A2, FILE_TYPE_DATA, 4), VFS_OK);
  EXPECT_EQ(image.CreateFolder(0x00A3, 500), VFS_OK);
  EXPECT_EQ(image.ChangeDir("00A1"), VFS_OK);
  EXPECT_EQ(image.NewFile(0x00B1, FILE_TYPE_DATA, 8), VFS_OK);
  EXPECT_EQ(image.NewFile(0x00B2, FILE_TYPE_RSA_PUBLIC, 9), VFS_OK);
  EXPECT_EQ(image.CreateFolder(0x00B3, 300), VFS_OK);
  return image;
}

// Copying rebuilds the tree through the folder copy constructor, which yields each child list in
// reverse order. The copy's path restarts at the root, and it keeps no open files.
TEST(ImageTree, CopyReversesChildrenAtEveryLevelAndStartsAtRoot) {
  CKV520Vfs source = BuildNested();
  uint8_t serial[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  source.SetHardwareSerial(serial);
  source.SetCustomerNumber(0x12345678);
  CFileHeader* handle = nullptr;
  ASSERT_EQ(source.OpenFile(0x00B1, &handle), VFS_OK);

  const CKV520Vfs copy(source);
  EXPECT_EQ(copy.GetPath().size(), 1u);  // the source's current folder was 00A1
  EXPECT_TRUE(copy.GetOpenFiles().empty());
  EXPECT_FALSE(copy.IsModified());
  EXPECT_EQ(ChildIds(*copy.GetRoot()), (std::vector<uint16_t>{0x00A1, 0x00A2, 0x00A3}));
  const auto* copiedA1 = static_cast<const CFolderHeader*>(copy.GetRoot()->GetFirstChild());
  EXPECT_EQ(ChildIds(*copiedA1), (std::vector<uint16_t>{0x00B1, 0x00B2, 0x00B3}));
  EXPECT_EQ(RootTotal(copy), 61988u);
  uint8_t copiedSerial[8];
  copy.GetHardwareSerial(copiedSerial);
  EXPECT_EQ(std::memcmp(copiedSerial, serial, 8), 0);
  EXPECT_EQ(copy.GetCustomerNumber(), 0x12345678u);
  // The copy owns its own entries.
  CKV520Vfs changed(copy);
  ASSERT_EQ(changed.RemoveFolder(0x00A1), VFS_OK);
  // The source's list still runs newest first and still holds 00A1, which shows the copy removed
  // its own entries.
  EXPECT_EQ(ChildIds(*source.GetRoot()), (std::vector<uint16_t>{0x00A3, 0x00A2, 0x00A1}));
}

TEST(ImageTree, AssignmentReplacesTreeAndMarksModified) {
  const CKV520Vfs source = BuildNested();
  CKV520Vfs target(0);
  CFileHeader* handle = nullptr;
  ASSERT_EQ(target.NewFile(0x0001, FILE_TYPE_DATA, 5, &handle), VFS_OK);
  // This failure leaves a detail code behind; the assignment below resets it.
  ASSERT_EQ(target.ChangeDir("0009"), VFS_E_UNKNOWN);
  // Dropping the old tree and installing a copied one each set the modified flag.
  target = source;
  EXPECT_TRUE(target.IsModified());
  EXPECT_EQ(target.GetSubError(), VFS_SUB_NONE);
  EXPECT_TRUE(target.GetOpenFiles().empty());
  EXPECT_EQ(target.GetPath().size(), 1u);
  EXPECT_EQ(ChildIds(*target.GetRoot()), (std::vector<uint16_t>{0x00A1, 0x00A2, 0x00A3}));

  CKV520Vfs& self = target;
  target.ChangeDir("00A1");
  // Self-assignment returns before anything is reset, so the path still ends in 00A1.
  target = self;  // nothing happens
  EXPECT_EQ(target.GetPath().size(), 2u);

  CKV520Vfs empty;
  empty = CKV520Vfs();  // no tree on either side: stays unmodified
  EXPECT_FALSE(empty.IsModified());
  EXPECT_EQ(empty.GetRoot(), nullptr);
}

TEST(ImageTree, ClearWithNewRootEmptiesEverything) {
  CKV520Vfs image = BuildNested();
  CFileHeader* handle = nullptr;
  ASSERT_EQ(image.OpenFile(0x00B1, &handle), VFS_OK);
  CKV520Vfs unmodified(image);
  // Clear without a new root frees the tree but leaves the flag alone; the copy started
  // unmodified.
  unmodified.Clear(false);
  EXPECT_EQ(unmodified.GetRoot(), nullptr);
  EXPECT_FALSE(unmodified.IsModified());

  // Clear with a new root drops open handles and the path, then installs a default root and marks
  // the image modified.
  image.Clear(true);
  EXPECT_TRUE(image.IsModified());
  EXPECT_TRUE(image.GetOpenFiles().empty());
  EXPECT_EQ(image.GetPath().size(), 1u);
  EXPECT_EQ(image.GetRoot()->GetId(), 0x3F00);
  EXPECT_EQ(image.GetRoot()->GetFreeSize(), 61886u);
  EXPECT_EQ(image.GetFirstEntry(), nullptr);
}

TEST(ImageTree, FolderPinsAreCopiedInAndOut) {
  CKV520Vfs image(0);
  const uint8_t user[8] = {'u', 's', 'e', 'r', 'p', 'i', 'n', '1'};
  uint8_t dev[24];
  for (int i = 0; i < 24; ++i) dev[i] = static_cast<uint8_t>(0xA0 + i);
  CFolderHeader* folder = nullptr;
  ASSERT_EQ(image.CreateFolder(0x0001, 200, &folder, user, dev), VFS_OK);
  uint8_t out[24] = {};
  folder->GetUserPin(out);
  EXPECT_EQ(std::memcmp(out, user, 8), 0);
  folder->GetDevPin(out);
  EXPECT_EQ(std::memcmp(out, dev, 24), 0);
  // SetUserPin copies exactly the pin length, here 8 bytes, from the given pointer.
  folder->SetUserPin(reinterpret_cast<const uint8_t*>("87654321"));
  folder->GetUserPin(out);
  EXPECT_EQ(std::memcmp(out, "87654321", 8), 0);
  EXPECT_EQ(folder->GetUserPinLength(), 8u);
  EXPECT_EQ(folder->GetDevPinLength(), 24u);
}

// The plain image allows any depth. Each new folder takes all of its parent's free bytes, so the
// deepest folder holds the whole budget for the 255 empty files.
TEST(ImageTree, PlainImageNestsWithoutLimitAndFreesEverything) {
  CVirtualFileSystem image(0);
  for (int depth = 0; depth < 300; ++depth) {
    ASSERT_EQ(image.CreateFolder(0x0100, image.GetCurrentFolder()->GetFreeSize()), VFS_OK) << depth;
    ASSERT_EQ(image.EnterFolder(0x0100), VFS_OK);
  }
  for (uint16_t id = 1; id <= 255; ++id) ASSERT_EQ(image.NewFile(id, FILE_TYPE_DATA, 0), VFS_OK);
  EXPECT_EQ(image.GetPath().size(), 301u);
  EXPECT_EQ(RootTotal(image), 61988u);
  // Copying and then destroying both images walk the full 300-level chain.
  const CVirtualFileSystem copy(image);
  EXPECT_EQ(RootTotal(copy), 61988u);
}

}  // namespace
