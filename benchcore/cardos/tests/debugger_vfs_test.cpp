// The virtual card's open-file table and file operations, called directly.
#include <gtest/gtest.h>

#include <vector>

#include "card_os_test_support.h"
#include "platform/testing/temp_dir.h"
#include "vfs/card_type.h"

namespace {

using namespace KV520;
using cardos_test::Bytes;
using cardos_test::BuildFixtureImage;
using cardos_test::Gbk;

// The fixture image as a loaded card, its folder 1000 current.
struct LoadedCard {
  kv::platform::testing::TempDir dir;
  std::string path = (dir.Path() / "card.kvfs").string();
  CDebuggerVfs card{0};

  LoadedCard() {
    CKV520Vfs image(0);
    BuildFixtureImage(image);
    EXPECT_EQ(image.Save(path.c_str()), VFS_OK);
    Reload();
  }
  void Reload() {
    EXPECT_EQ(card.Load(path.c_str()), VFS_OK);
    EXPECT_EQ(card.ChangeDir("\\1000"), VFS_OK);
  }
};

TEST(DebuggerVfs, TableHasTheCardTypesSlotsAllFree) {
  CDebuggerVfs fresh(0);
  EXPECT_EQ(fresh.OpenFileTableSize(), CardMaxOpenFiles(0));
  EXPECT_EQ(fresh.GetOpenFiles(), std::vector<CFileHeader*>(3, nullptr));
  LoadedCard loaded;
  EXPECT_EQ(loaded.card.OpenFileTableSize(), 3u);
}

TEST(DebuggerVfs, OpenTakesTheLastFreeSlotAndReopeningGivesTheSameHandle) {
  LoadedCard c;
  uint8_t handle = 0;
  for (auto [id, expected] : std::vector<std::pair<uint16_t, uint8_t>>{{1, 2}, {2, 1}, {3, 0}}) {
    EXPECT_EQ(c.card.OpenCardFile(id, &handle), VFS_OK);
    EXPECT_EQ(handle, expected) << "file " << id;
  }
  EXPECT_EQ(c.card.OpenCardFile(6, &handle), VFS_E_TOO_MANY_OPEN_FILES);
  EXPECT_EQ(handle, CARD_NO_HANDLE);
  // Already open: its handle, before the table is found full and without any check.
  EXPECT_EQ(c.card.OpenCardFile(2, &handle, true, FILE_TYPE_EXE, 5), VFS_OK);
  EXPECT_EQ(handle, 1);
  // Closing once frees the slot for every opener.
  EXPECT_EQ(c.card.CloseCardFile(1), VFS_OK);
  EXPECT_EQ(c.card.CloseCardFile(1), VFS_OK);  // a free slot closes again
  EXPECT_EQ(c.card.CloseCardFile(3), VFS_E_INVALID_HANDLE);
  EXPECT_EQ(c.card.ReadCardFile(1, 0, 1, &handle), VFS_E_INVALID_HANDLE);
  // A reload frees every slot: an old handle is no longer valid.
  c.Reload();
  EXPECT_EQ(c.card.ReadCardFile(2, 0, 1, &handle), VFS_E_INVALID_HANDLE);
}

TEST(DebuggerVfs, CreateOrOpenByMode) {
  LoadedCard c;
  uint8_t handle = 0;
  EXPECT_EQ(c.card.CreateOrOpenCardFile(0x0040, FILE_TYPE_DATA, 20, CARD_CREATE_NEW, &handle), VFS_OK);
  EXPECT_EQ(handle, 0);  // the first free slot
  EXPECT_EQ(cardos_test::FileBytes(c.card, 0x0040), Bytes(20, 0));
  EXPECT_TRUE(c.card.IsModified());
  EXPECT_EQ(c.card.CreateOrOpenCardFile(0x0040, FILE_TYPE_DATA, 20, CARD_CREATE_NEW, &handle), VFS_E_EXISTS);
  EXPECT_EQ(c.card.CreateOrOpenCardFile(0x0041, FILE_TYPE_DATA, 8, CARD_OPEN_EXISTING, &handle),
            VFS_E_FILE_NOT_FOUND);
  EXPECT_EQ(c.card.CreateOrOpenCardFile(0x0002, FILE_TYPE_DATA, 200, CARD_OPEN_EXISTING, &handle),
            VFS_E_SIZE_MISMATCH);  // exact size, not "at least"
  EXPECT_EQ(c.card.CreateOrOpenCardFile(0x0002, FILE_TYPE_RSA_PUBLIC, 300, CARD_CREATE_OR_OPEN, &handle),
            VFS_E_TYPE_MISMATCH);
  EXPECT_EQ(c.card.CreateOrOpenCardFile(0x0002, FILE_TYPE_DATA, 300, CARD_CREATE_OR_OPEN, &handle), VFS_OK);
  EXPECT_EQ(handle, 2);  // an existing file is opened: the last free slot
  EXPECT_EQ(c.card.CreateOrOpenCardFile(0x0042, FILE_TYPE_DATA, 8, CARD_CREATE_OR_OPEN, &handle), VFS_OK);
  EXPECT_EQ(handle, 1);
  EXPECT_EQ(c.card.CreateOrOpenCardFile(0x0043, FILE_TYPE_DATA, 8, 3, &handle), VFS_E_INVALID_PARAMETER);
  EXPECT_EQ(c.card.CreateOrOpenCardFile(0x0043, FILE_TYPE_DATA, 8, CARD_CREATE_NEW, &handle),
            VFS_E_TOO_MANY_OPEN_FILES);
  EXPECT_EQ(c.card.FindFile(0x0043), nullptr);
  EXPECT_EQ(c.card.CloseCardFile(0), VFS_OK);
  // Errors of the image itself: a type beyond the card type's, a reserved ID, no space.
  EXPECT_EQ(c.card.CreateCardFile(0x0043, 5, 8, &handle), VFS_E_INVALID_PARAMETER);
  EXPECT_EQ(c.card.CreateCardFile(0x3F01, FILE_TYPE_DATA, 8, &handle), VFS_E_EXISTS);
  EXPECT_EQ(c.card.CreateCardFile(0x2000, FILE_TYPE_DATA, 8, &handle), VFS_E_EXISTS);  // a folder's ID
  EXPECT_EQ(c.card.CreateCardFile(0x0043, FILE_TYPE_DATA, 4000, &handle), VFS_E_NO_SPACE);
  EXPECT_EQ(handle, CARD_NO_HANDLE);
  EXPECT_EQ(c.card.GetOpenFiles()[0], nullptr);  // a refused create leaves its slot free
}

TEST(DebuggerVfs, ReadAndWriteFollowTheCardOsRights) {
  LoadedCard c;
  uint8_t exe = 0, data = 0, internal = 0;
  ASSERT_EQ(c.card.OpenCardFile(0x0003, &exe), VFS_OK);
  ASSERT_EQ(c.card.OpenCardFile(0x0001, &data), VFS_OK);
  ASSERT_EQ(c.card.OpenCardFile(0x0004, &internal), VFS_OK);
  uint8_t bytes[16] = {};
  EXPECT_EQ(c.card.ReadCardFile(exe, 0, 4, bytes), VFS_E_ACCESS_DENIED);
  EXPECT_EQ(c.card.WriteCardFile(exe, 0, 4, "abcd"), VFS_OK);
  EXPECT_EQ(c.card.ReadCardFile(internal, 0, 4, bytes), VFS_E_ACCESS_DENIED);
  EXPECT_EQ(c.card.WriteCardFile(internal, 0, 4, "abcd"), VFS_E_ACCESS_DENIED);
  EXPECT_EQ(c.card.ReadCardFile(data, 0xFFF8, 10, bytes), VFS_E_OUT_OF_RANGE);
  EXPECT_EQ(c.card.ReadCardFile(data, 16, 0, bytes), VFS_OK);
  EXPECT_EQ(c.card.ReadCardFile(data, 12, 4, bytes), VFS_OK);
  EXPECT_EQ(Bytes(bytes, bytes + 4), (Bytes{0x1C, 0x1D, 0x1E, 0x1F}));
  EXPECT_EQ(c.card.CloseCardFile(internal), VFS_OK);
  ASSERT_EQ(c.card.OpenCardFile(0x0005, &internal), VFS_OK);
  EXPECT_EQ(c.card.ReadCardFile(internal, 0, 4, bytes), VFS_E_ACCESS_DENIED);  // a private key
}

TEST(DebuggerVfs, WriteTakesWholeProgramsInOneCall) {
  LoadedCard c;
  uint8_t handle = 0;
  ASSERT_EQ(c.card.CreateCardFile(0x0050, FILE_TYPE_EXE, 3000, &handle), VFS_OK);
  Bytes program(3000);
  for (size_t i = 0; i < program.size(); ++i) program[i] = static_cast<uint8_t>(i * 7);
  EXPECT_EQ(c.card.WriteCardFile(handle, 0, 3000, program.data()), VFS_OK);
  EXPECT_EQ(cardos_test::FileBytes(c.card, 0x0050), program);
  EXPECT_EQ(c.card.WriteCardFile(handle, 1, 3000, program.data()), VFS_E_OUT_OF_RANGE);
  EXPECT_EQ(c.card.WriteCardFile(handle, 0xFFFFFFFFu, 2, program.data()), VFS_E_OUT_OF_RANGE);
}

TEST(DebuggerVfs, FileInfoFindsFilesOfTheCurrentFolderOnly) {
  LoadedCard c;
  CardFileInfo info;
  info.fileId = 0x0002;
  EXPECT_EQ(c.card.GetFileInfo(info), VFS_OK);
  EXPECT_EQ(info.fileType, FILE_TYPE_DATA);
  EXPECT_EQ(info.fileSize, 300);
  for (uint16_t missing : {0x0007 /* in the root */, 0x2000 /* a folder */, 0x0999}) {
    CardFileInfo unchanged{missing, 0xAA, 0xBBCC};
    EXPECT_EQ(c.card.GetFileInfo(unchanged), VFS_E_FILE_NOT_FOUND);
    EXPECT_EQ(unchanged.fileType, 0xAA);
    EXPECT_EQ(unchanged.fileSize, 0xBBCC);
  }
  uint8_t handle = 0;
  EXPECT_EQ(c.card.OpenCardFile(0x0007, &handle), VFS_E_FILE_NOT_FOUND);
}

TEST(DebuggerVfs, CardWithoutTreeAnswersUnknownWithTheLoadsDetail) {
  LoadedCard c;
  const std::string notAnImage = (c.dir.Path() / "not.kvfs").string();
  cardos_test::WriteNotAnImage(notAnImage);
  EXPECT_EQ(c.card.Load(notAnImage.c_str()), VFS_E_UNKNOWN);
  EXPECT_FALSE(c.card.HasTree());
  EXPECT_EQ(c.card.OpenFileTableSize(), 0u);

  uint8_t handle = 0;
  CardFileInfo info{0x0001};
  uint8_t byte = 0;
  EXPECT_EQ(c.card.OpenCardFile(0x0001, &handle), VFS_E_UNKNOWN);
  EXPECT_EQ(c.card.CreateCardFile(0x0001, FILE_TYPE_DATA, 1, &handle), VFS_E_UNKNOWN);
  for (uint8_t mode : {0, 1, 2, 3}) {
    EXPECT_EQ(c.card.CreateOrOpenCardFile(0x0001, FILE_TYPE_DATA, 1, mode, &handle), VFS_E_UNKNOWN);
  }
  EXPECT_EQ(c.card.CloseCardFile(0), VFS_E_UNKNOWN);
  EXPECT_EQ(c.card.ReadCardFile(0, 0, 1, &byte), VFS_E_UNKNOWN);
  EXPECT_EQ(c.card.WriteCardFile(0, 0, 1, &byte), VFS_E_UNKNOWN);
  EXPECT_EQ(c.card.GetFileInfo(info), VFS_E_UNKNOWN);
  EXPECT_EQ(handle, CARD_NO_HANDLE);
  EXPECT_EQ(std::string(c.card.GetErrorText(VFS_E_UNKNOWN)), Gbk("无效的文件格式"));

  // Without a failed load behind it, the text says there is no folder.
  CDebuggerVfs empty(CKV520Vfs{});
  EXPECT_EQ(empty.CloseCardFile(0), VFS_E_UNKNOWN);
  EXPECT_EQ(std::string(empty.GetErrorText(VFS_E_UNKNOWN)), Gbk("目录不存在"));

  c.Reload();  // a good load brings the table back
  EXPECT_EQ(c.card.OpenCardFile(0x0001, &handle), VFS_OK);
}

// The card is saved only into the image it was loaded from: a card that came from no file
// (new, made from an image object, after a failed load) replaces no file.
TEST(DebuggerVfs, SavesGoOnlyIntoTheImageTheCardWasLoadedFrom) {
  LoadedCard c;
  EXPECT_EQ(c.card.ImagePath(), c.path);
  uint8_t handle = 0;
  ASSERT_EQ(c.card.CreateCardFile(0x0A01, FILE_TYPE_DATA, 4, &handle), VFS_OK);
  ASSERT_EQ(c.card.SaveToImage(), VFS_OK);
  CKV520Vfs saved;
  ASSERT_EQ(saved.Load(c.path.c_str()), VFS_OK);
  ASSERT_EQ(saved.ChangeDir("\\1000"), VFS_OK);
  EXPECT_NE(saved.FindFile(0x0A01), nullptr);

  // A copy names the same file (the setup dialog hands its loaded image over this way).
  CDebuggerVfs copy(0);
  copy = c.card;
  EXPECT_EQ(copy.ImagePath(), c.path);
  EXPECT_EQ(CDebuggerVfs(c.card).ImagePath(), c.path);

  const std::string other = (c.dir.Path() / "other.kvfs").string();
  cardos_test::WriteNotAnImage(other);
  EXPECT_EQ(c.card.Load(other.c_str()), VFS_E_UNKNOWN);
  EXPECT_EQ(c.card.ImagePath(), "");

  CDebuggerVfs fresh(0);
  CDebuggerVfs fromImage(saved);
  for (CDebuggerVfs* card : {&c.card, &fresh, &fromImage}) {
    EXPECT_EQ(card->ImagePath(), "");
    EXPECT_EQ(card->SaveToImage(), VFS_E_UNKNOWN);
    EXPECT_EQ(std::string(card->GetErrorText(VFS_E_UNKNOWN)), Gbk("打开文件失败"));
  }
  EXPECT_EQ(saved.Load(other.c_str()), VFS_E_UNKNOWN) << "the file of the failed load was not replaced";
}

TEST(DebuggerVfs, CardOnATokensImageKeepsItsCurrentFolder) {
  CKV520Vfs image(0);
  BuildFixtureImage(image);
  ASSERT_EQ(image.EnterFolder(0x2000), VFS_OK);
  ASSERT_EQ(image.NewFile(0x0009, FILE_TYPE_DATA, 4), VFS_OK);
  CFileHeader* opened = nullptr;
  ASSERT_EQ(image.OpenFile(0x0009, &opened), VFS_OK);  // the image's own handles stay its own

  CDebuggerVfs card(image);
  EXPECT_EQ(card.GetPath().size(), 3u);
  EXPECT_EQ(card.GetCurrentFolder()->GetId(), 0x2000);
  EXPECT_EQ(card.GetOpenFiles(), std::vector<CFileHeader*>(3, nullptr));
  uint8_t handle = 0;
  ASSERT_EQ(card.OpenCardFile(0x0009, &handle), VFS_OK);
  ASSERT_EQ(card.WriteCardFile(handle, 0, 4, "wxyz"), VFS_OK);
  EXPECT_EQ(cardos_test::FileBytes(image, 0x0009), Bytes(4, 0));  // a copy, not the image

  // Taking the card back into a token's image, in the same folder.
  CKV520Vfs back;
  back = card;
  ASSERT_EQ(EnterSameFolder(back, card), VFS_OK);
  EXPECT_EQ(cardos_test::FileBytes(back, 0x0009), (Bytes{'w', 'x', 'y', 'z'}));
}

}  // namespace
