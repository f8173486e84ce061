// The .kvfs archive: the worked examples byte for byte, round trips, and every way a
// malformed archive is refused.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "test_support.h"
#include "vfs/kv520_vfs.h"

namespace {

using namespace KV520;
using vfs_test::Bytes;
using vfs_test::ChildIds;
using vfs_test::Fixture;
using vfs_test::Gbk;
using vfs_test::PutLe16;
using vfs_test::PutLe32;
using vfs_test::RootTotal;
using vfs_test::TempDir;

// Root with folder 0001 (size 200) holding the 3-byte data file 0002 = 01 02 03.
CKV520Vfs FolderAndFileImage() {
  CKV520Vfs image(0);
  EXPECT_EQ(image.CreateFolder(0x0001, 200), VFS_OK);
  EXPECT_EQ(image.ChangeDir("0001"), VFS_OK);
  CFileHeader* file = nullptr;
  EXPECT_EQ(image.NewFile(0x0002, FILE_TYPE_DATA, 3, &file), VFS_OK);
  EXPECT_EQ(image.WriteFile(file, 0, 3, "\x01\x02\x03"), VFS_OK);
  EXPECT_EQ(image.CloseFile(file), VFS_OK);
  return image;
}

// The expected 63 bytes are the 16-byte archive header followed by the root's 47-byte folder
// record, which has no children.
TEST(ArchiveSave, NewImageIsTheSixtyThreeByteExample) {
  TempDir dir;
  CKV520Vfs image(0);
  ASSERT_EQ(image.Save(dir.File("new.kvfs").c_str()), VFS_OK);
  EXPECT_EQ(vfs_test::ReadBytes(dir.File("new.kvfs")), Fixture("new_image.kvfs"));
  EXPECT_EQ(Fixture("new_image.kvfs").size(), 63u);
  // An image built by the constructor starts unmodified, so the flag is still clear after Save.
  EXPECT_FALSE(image.IsModified());
}

// The 120 bytes are the 16-byte header, the root's 47-byte record, the 47-byte record of folder
// 0001, the file's 7-byte record header and its 3 data bytes.
TEST(ArchiveSave, FolderAndFileIsTheHundredTwentyByteExample) {
  TempDir dir;
  CKV520Vfs image = FolderAndFileImage();
  ASSERT_TRUE(image.IsModified());
  ASSERT_EQ(image.Save(dir.File("img.kvfs").c_str()), VFS_OK);
  // The flag was set by the build, and it stays set after the save.
  EXPECT_TRUE(image.IsModified());  // saving does not clear the flag
  EXPECT_EQ(vfs_test::ReadBytes(dir.File("img.kvfs")), Fixture("folder_and_file.kvfs"));
  EXPECT_EQ(Fixture("folder_and_file.kvfs").size(), 120u);
}

TEST(ArchiveLoad, ReadsTheWorkedExamples) {
  CKV520Vfs fresh;
  ASSERT_EQ(fresh.Load(vfs_test::DataPath("fixtures/new_image.kvfs").c_str()), VFS_OK);
  EXPECT_EQ(fresh.GetCardType(), 0);
  EXPECT_EQ(fresh.GetRoot()->GetId(), 0x3F00);
  // Free figures balance against the capacity of 61988: a new root gives 102 bytes to its own
  // folder header, which leaves 61886.
  EXPECT_EQ(fresh.GetRoot()->GetFreeSize(), 61886u);
  uint8_t pin[24];
  fresh.GetRoot()->GetDevPin(pin);
  EXPECT_EQ(std::memcmp(pin, "409613754096137540961375", 24), 0);

  CKV520Vfs image;
  ASSERT_EQ(image.Load(vfs_test::DataPath("fixtures/folder_and_file.kvfs").c_str()), VFS_OK);
  EXPECT_EQ(image.GetPath().size(), 1u);
  EXPECT_FALSE(image.IsModified());
  // The root's free size is 61988 minus the 200 bytes given to folder 0001 and minus the root's
  // own 102-byte header, which is 61686.
  EXPECT_EQ(image.GetRoot()->GetFreeSize(), 61686u);
  const CFolderHeader* folder = image.FindFolder(0x0001);
  ASSERT_NE(folder, nullptr);
  // Folder 0001's 200 bytes pay for its 102-byte header, the file's 16-byte header and 3 data
  // bytes, which leaves 79 free.
  EXPECT_EQ(folder->GetFreeSize(), 79u);
  ASSERT_EQ(image.ChangeDir("0001"), VFS_OK);
  const CFileHeader* file = image.FindFile(0x0002);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->GetType(), FILE_TYPE_DATA);
  ASSERT_EQ(file->GetSize(), 3u);
  EXPECT_EQ(std::memcmp(file->GetData(), "\x01\x02\x03", 3), 0);
  const CFolderStatistics stats = image.GetFolderStatistics(*image.GetRoot());
  // The statistics add up to the full capacity, and the folder count includes the root, which
  // gives 2.
  EXPECT_EQ(stats.GetTotalSize(), 61988u);
  EXPECT_EQ(stats.GetFolderCount(), 2u);
}

TEST(ArchiveRoundTrip, KeepsEveryFoldersOrderAndContents) {
  TempDir dir;
  CKV520Vfs image(0);
  const uint8_t user[8] = {9, 8, 7, 6, 5, 4, 3, 2};
  // Folder 0001 gets its own 8-byte user PIN, which must come back from the archive unchanged.
  ASSERT_EQ(image.CreateFolder(0x0001, 3000, nullptr, user), VFS_OK);
  ASSERT_EQ(image.NewFile(0x0002, FILE_TYPE_EXE, 0), VFS_OK);
  ASSERT_EQ(image.CreateFolder(0x0003, 500), VFS_OK);
  ASSERT_EQ(image.ChangeDir("0001"), VFS_OK);
  // Each file's size equals its ID, so these files hold 17, 19 and 18 bytes, and they are created
  // out of ID order so the read-back shows the archive keeps order rather than sorting.
  for (uint16_t id : {0x0011, 0x0013, 0x0012}) ASSERT_EQ(image.NewFile(id, FILE_TYPE_DATA, id), VFS_OK);
  ASSERT_EQ(image.CreateFolder(0x0014, 800), VFS_OK);
  ASSERT_EQ(image.ChangeDir("0014"), VFS_OK);
  ASSERT_EQ(image.GenerateRsaKeyPair(0x0021, 0x0022, 512), VFS_OK);
  ASSERT_EQ(image.NewFile(0x0020, FILE_TYPE_INTERNAL_EXE, 7), VFS_OK);
  // This byte is set through the data pointer rather than WriteFile, so only the saved data can
  // carry it into the reloaded tree.
  image.FindFile(0x0020)->GetData()[6] = 0xEE;
  ASSERT_EQ(image.Save(dir.File("a.kvfs").c_str()), VFS_OK);

  CKV520Vfs loaded;
  ASSERT_EQ(loaded.Load(dir.File("a.kvfs").c_str()), VFS_OK);
  EXPECT_EQ(loaded.GetPath().size(), 1u);
  EXPECT_FALSE(loaded.IsModified());
  // Children come back newest first: 0x0003 was created last and heads the root's list, and the
  // same holds in 0001 and 0014, where the key pair is seen as 0x0021 then 0x0022.
  EXPECT_EQ(ChildIds(*loaded.GetRoot()), (std::vector<uint16_t>{0x0003, 0x0002, 0x0001}));
  ASSERT_EQ(loaded.ChangeDir("0001"), VFS_OK);
  EXPECT_EQ(ChildIds(*loaded.GetCurrentFolder()), (std::vector<uint16_t>{0x0014, 0x0012, 0x0013, 0x0011}));
  uint8_t pin[8];
  loaded.GetCurrentFolder()->GetUserPin(pin);
  EXPECT_EQ(std::memcmp(pin, user, 8), 0);
  ASSERT_EQ(loaded.ChangeDir("0014"), VFS_OK);
  EXPECT_EQ(ChildIds(*loaded.GetCurrentFolder()), (std::vector<uint16_t>{0x0020, 0x0022, 0x0021}));
  EXPECT_EQ(loaded.FindFile(0x0020)->GetData()[6], 0xEE);
  EXPECT_EQ(loaded.FindFile(0x0022)->GetType(), FILE_TYPE_RSA_PRIVATE);
  // After the reload, the whole tree still accounts for exactly the card capacity.
  EXPECT_EQ(RootTotal(loaded), 61988u);

  // Saved again, the archive is the same byte for byte.
  ASSERT_EQ(loaded.Save(dir.File("b.kvfs").c_str()), VFS_OK);
  // Load followed by Save reproduces the archive exactly, so no field or child order is lost on
  // either side.
  EXPECT_EQ(vfs_test::ReadBytes(dir.File("a.kvfs")), vfs_test::ReadBytes(dir.File("b.kvfs")));
}

TEST(ArchiveLoad, LoadReplacesTheTreeAndClosesFiles) {
  CKV520Vfs image = FolderAndFileImage();
  CFileHeader* handle = nullptr;
  ASSERT_EQ(image.OpenFile(0x0002, &handle), VFS_OK);
  // Loading over an image that has a file handle open drops that handle.
  ASSERT_EQ(image.Load(vfs_test::DataPath("fixtures/new_image.kvfs").c_str()), VFS_OK);
  EXPECT_TRUE(image.GetOpenFiles().empty());
  EXPECT_EQ(image.GetPath().size(), 1u);
  EXPECT_FALSE(image.IsModified());
  // new_image holds only the root, so the loaded current folder has no first entry.
  EXPECT_EQ(image.GetFirstEntry(), nullptr);
}

// Loads bytes from a file and answers the detail of the failure (VFS_SUB_NONE on success).
VfsSubError LoadBytes(const Bytes& bytes, CKV520Vfs& image) {
  TempDir dir;
  vfs_test::WriteBytes(dir.File("x.kvfs"), bytes);
  const VfsResult result = image.Load(dir.File("x.kvfs").c_str());
  if (result == VFS_OK) return VFS_SUB_NONE;
  // Every refused archive answers the same VFS_E_UNKNOWN, and the cases are told apart only by
  // GetSubError.
  EXPECT_EQ(result, VFS_E_UNKNOWN);
  return image.GetSubError();
}

VfsSubError LoadBytes(const Bytes& bytes) {
  CKV520Vfs image;
  return LoadBytes(bytes, image);
}

// Offsets in the 120-byte example.
constexpr size_t kRoot = 16, kFolder = 16 + 47, kFile = 16 + 47 + 47;

TEST(ArchiveLoad, MalformedArchivesAreRefused) {
  struct Case {
    const char* what;
    Bytes bytes;
    VfsSubError expected;
  };
  // small is the 63-byte new image and example is the 120-byte folder-and-file archive.
  const Bytes small = Fixture("new_image.kvfs");
  const Bytes example = Fixture("folder_and_file.kvfs");
  // The lambda takes the bytes by value, so each case edits its own copy and the fixtures are
  // never changed.
  auto edit = [](Bytes bytes, auto change) {
    change(bytes);
    return bytes;
  };
  Bytes duplicate = example;  // the folder holds two files 0002 (header and lengths adjusted)
  // The appended 7-byte file record has ID 0x0002 (little-endian), type byte 1, size 0 and no
  // data.
  duplicate.insert(duplicate.end(), {0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00});
  // The header's file count becomes 2, the root and folder record lengths grow by 7 to 111 and 64,
  // and the folder gets 2 children. Its free size drops by the new 16-byte file header, so the
  // total stays at 61988 and only the repeated ID is wrong.
  PutLe32(duplicate, 8, 2);
  PutLe32(duplicate, kRoot + 7, 104 + 7);
  PutLe32(duplicate, kFolder + 7, 57 + 7);
  PutLe32(duplicate, kFolder + 11, 2);
  PutLe32(duplicate, kFolder + 3, 79 - 16);
  // In the edits, the header holds the card type at 0, the folder count at 4, the file count at 8
  // and the data size at 12. Folder records hold the free size at 3, the record length at 7 and
  // the child count at 11, and file records hold the type at 2 and the size at 3. Under 16 bytes a
  // file fails as I/O, from 16 on as format. A folder count of 608 is refused because 608 × 102 =
  // 62016, and a file count of 3875 because 3875 × 16 = 62000, both above 61988.
  const Case cases[] = {
      {"empty file", {}, VFS_SUB_FILE_IO},
      {"15 bytes: no whole header", Bytes(small.begin(), small.begin() + 15), VFS_SUB_FILE_IO},
      {"16 bytes: header only", Bytes(small.begin(), small.begin() + 16), VFS_SUB_BAD_FORMAT},
      {"62 bytes", Bytes(small.begin(), small.begin() + 62), VFS_SUB_BAD_FORMAT},
      {"card type 1", edit(small, [](Bytes& b) { PutLe32(b, 0, 1); }), VFS_SUB_BAD_FORMAT},
      {"card type -1", edit(small, [](Bytes& b) { PutLe32(b, 0, 0xFFFFFFFF); }), VFS_SUB_BAD_FORMAT},
      {"data size 61988", edit(small, [](Bytes& b) { PutLe32(b, 12, 61988); }), VFS_SUB_BAD_FORMAT},
      {"data size 0xFFFFFFFF", edit(small, [](Bytes& b) { PutLe32(b, 12, 0xFFFFFFFF); }), VFS_SUB_BAD_FORMAT},
      {"folder count 608", edit(small, [](Bytes& b) { PutLe32(b, 4, 608); }), VFS_SUB_BAD_FORMAT},
      {"folder count 607, file too short", edit(small, [](Bytes& b) { PutLe32(b, 4, 607); }),
       VFS_SUB_BAD_FORMAT},
      {"file count 3875", edit(small, [](Bytes& b) { PutLe32(b, 8, 3875); }), VFS_SUB_BAD_FORMAT},
      {"no folder: body too small for the root", edit(small, [](Bytes& b) { PutLe32(b, 4, 0); }),
       VFS_SUB_BAD_FORMAT},
      {"duplicate IDs in one folder", duplicate, VFS_SUB_BAD_FORMAT},
      {"the same archive with distinct IDs loads", edit(duplicate, [](Bytes& b) { b[b.size() - 7] = 0x03; }),
       VFS_SUB_NONE},
      {"file type 5", edit(example, [](Bytes& b) { b[kFile + 2] = 5; }), VFS_SUB_BAD_FORMAT},
      {"root record length 46", edit(example, [](Bytes& b) { PutLe32(b, kRoot + 7, 46); }), VFS_SUB_BAD_FORMAT},
      {"folder record length 46", edit(example, [](Bytes& b) { PutLe32(b, kFolder + 7, 46); }),
       VFS_SUB_BAD_FORMAT},
      {"root record length beyond the body", edit(example, [](Bytes& b) { PutLe32(b, kRoot + 7, 0xFFFFFFF0); }),
       VFS_SUB_BAD_FORMAT},
      {"folder record one byte longer than its children",
       edit(example,
            [](Bytes& b) {
              // The extra byte is counted as data and the root grows to 47 + 58 = 105, but 58 is
              // one more than the 47 + 7 + 3 bytes the folder actually holds.
              b.push_back(0);
              PutLe32(b, 12, 4);  // one more data byte makes the body one byte longer
              PutLe32(b, kRoot + 7, 105);
              PutLe32(b, kFolder + 7, 58);
            }),
       VFS_SUB_BAD_FORMAT},
      {"child count one too many", edit(example, [](Bytes& b) { PutLe32(b, kFolder + 11, 2); }),
       VFS_SUB_BAD_FORMAT},
      {"child count 0xFFFFFFFF", edit(example, [](Bytes& b) { PutLe32(b, kRoot + 11, 0xFFFFFFFF); }),
       VFS_SUB_BAD_FORMAT},
      {"file size beyond its folder", edit(example, [](Bytes& b) { PutLe32(b, kFile + 3, 4); }),
       VFS_SUB_BAD_FORMAT},
      {"file size 0xFFFFFFFF", edit(example, [](Bytes& b) { PutLe32(b, kFile + 3, 0xFFFFFFFF); }),
       VFS_SUB_BAD_FORMAT},
      {"free figures summing to 61987", edit(example, [](Bytes& b) { PutLe32(b, kRoot + 3, 61685); }),
       VFS_SUB_BAD_FORMAT},
      {"free figures summing to 61989", edit(example, [](Bytes& b) { PutLe32(b, kRoot + 3, 61687); }),
       VFS_SUB_BAD_FORMAT},
      {"free figures summing to 61988 past 32 bits",
       edit(example,
            [](Bytes& b) {
              // Each free figure gains 0x80000000, and together these add 2^32, so a 32-bit total
              // would wrap back to exactly 61988; the archive must still be refused.
              PutLe32(b, kRoot + 3, 61686 + 0x80000000u);
              PutLe32(b, kFolder + 3, 79 + 0x80000000u);
            }),
       VFS_SUB_BAD_FORMAT},
      {"trailing bytes are ignored", edit(example, [](Bytes& b) { b.insert(b.end(), 100, 0xCC); }), VFS_SUB_NONE},
      {"root ID and marker are taken as written",
       edit(example,
            [](Bytes& b) {
              // The root's ID and the byte at offset 2 of its record are replaced, and the load
              // still succeeds, so neither is checked.
              PutLe16(b, kRoot, 0x1234);
              b[kRoot + 2] = 0;
            }),
       VFS_SUB_NONE},
  };
  // Each case loads through its own default-constructed image, so no case sees state left by
  // another.
  for (const Case& c : cases) EXPECT_EQ(LoadBytes(c.bytes), c.expected) << c.what;
}

TEST(ArchiveLoad, DeepNestingIsBoundedBySpace) {
  // The deepest chain a header allows: 607 folder records, each inside the one before.
  Bytes bytes(16);
  // 607 is the largest folder count the header allows, since 607 × 102 = 61914 fits in 61988.
  const uint32_t folders = 607;
  PutLe32(bytes, 4, folders);
  for (uint32_t level = 0; level < folders; ++level) {
    Bytes record(47, 0);
    PutLe16(record, 0, static_cast<uint16_t>(level + 1));
    record[2] = 0xFF;
    PutLe32(record, 3, 0);
    // Each record's length covers itself and every record nested below it: level 0 spans 607 × 47
    // bytes and the last record just 47.
    PutLe32(record, 7, 47 * (folders - level));
    // Every folder but the last holds exactly one child, the next folder in the chain.
    PutLe32(record, 11, level + 1 < folders ? 1 : 0);
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  EXPECT_EQ(LoadBytes(bytes), VFS_SUB_BAD_FORMAT);  // 607 x 102 = 61914, not 61988
  // With the root's free bytes making up the rest, the deepest legal archive loads.
  PutLe32(bytes, 16 + 3, 61988 - 607 * 102);
  CKV520Vfs image;
  ASSERT_EQ(LoadBytes(bytes, image), VFS_SUB_NONE);
  // The count includes the root, so all 607 records were read.
  EXPECT_EQ(image.GetFolderStatistics(*image.GetRoot()).GetFolderCount(), 607u);
}

TEST(ArchiveLoad, FailedLoadLeavesNoTree) {
  TempDir dir;
  CKV520Vfs image = FolderAndFileImage();
  // This failure also reports VFS_E_UNKNOWN, so the error text checked next must come from the
  // failed load and not from this call.
  ASSERT_EQ(image.ChangeDir("\\zz"), VFS_E_UNKNOWN);
  EXPECT_EQ(image.Load(dir.File("missing.kvfs").c_str()), VFS_E_UNKNOWN);
  EXPECT_EQ(image.GetErrorText(VFS_E_UNKNOWN), Gbk("打开文件失败"));
  // A failed load discards the tree (no root, empty path, no open files, flag clear) but does not
  // reset the card type.
  EXPECT_EQ(image.GetRoot(), nullptr);
  EXPECT_TRUE(image.GetPath().empty());
  EXPECT_TRUE(image.GetOpenFiles().empty());
  EXPECT_FALSE(image.IsModified());
  EXPECT_EQ(image.GetCardType(), 0);  // keeps its earlier value

  // A directory, like a null path, is refused while opening, before any format check.
  EXPECT_EQ(image.Load(dir.Path().c_str()), VFS_E_UNKNOWN);  // a folder is no archive
  EXPECT_EQ(image.GetSubError(), VFS_SUB_OPEN_FAILED);
  EXPECT_EQ(image.Load(nullptr), VFS_E_UNKNOWN);
  EXPECT_EQ(image.GetSubError(), VFS_SUB_OPEN_FAILED);

  // 62 zero bytes are long enough to get past the I/O stage and are refused as a bad format.
  vfs_test::WriteBytes(dir.File("bad.kvfs"), Bytes(62, 0));
  EXPECT_EQ(image.Load(dir.File("bad.kvfs").c_str()), VFS_E_UNKNOWN);
  EXPECT_EQ(image.GetErrorText(VFS_E_UNKNOWN), Gbk("无效的文件格式"));
  EXPECT_EQ(image.GetCardType(), 0);
  // An object that never had a tree keeps card type -1.
  CKV520Vfs never;
  EXPECT_EQ(never.Load(dir.File("bad.kvfs").c_str()), VFS_E_UNKNOWN);
  EXPECT_EQ(never.GetCardType(), -1);
}

// Only a regular file is an archive. A FIFO named as the image (nobody writing into it)
// is refused at once instead of waiting for ever, and so are devices, also at the end of a
// link: "打开文件失败", and the reason in words.
TEST(ArchiveLoad, FilesThatAreNotRegularAreRefusedAtOnce) {
  TempDir dir;
  const std::string fifo = dir.File("fifo.kvfs");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string link = dir.File("link.kvfs");
  ASSERT_EQ(symlink(fifo.c_str(), link.c_str()), 0);
  for (const std::string& path : {fifo, link, std::string("/dev/zero"), std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    // Each path is loaded in a child process, so a load that blocks is ended by the alarm instead
    // of stalling the whole run.
    const pid_t pid = fork();
    if (pid == 0) {
      alarm(60);  // a safety bound: a load that waits fails the test instead of hanging it
      CKV520Vfs image;
      const bool refused = image.Load(path.c_str()) == VFS_E_UNKNOWN && image.GetSubError() == VFS_SUB_OPEN_FAILED;
      // The exit status is 0 when the path is refused with the expected message, 1 when it is not
      // refused as VFS_SUB_OPEN_FAILED, and 2 when the message differs.
      _exit(!refused ? 1 : image.GetLoadFailure() != "cannot read " + path + ": not a regular file" ? 2 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A child killed by the alarm does not exit normally, so it fails here.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
}

// An image whose name is as long as the file system allows saves and loads again.
TEST(ArchiveRoundTrip, TheLongestFileNameSavesAndLoads) {
  TempDir dir;
  for (const size_t length : {242u, 255u}) {
    SCOPED_TRACE(length);
    // The length includes the 5-character ".kvfs" suffix, so the names are exactly 242 and 255
    // characters.
    const std::string path = dir.File(std::string(length - 5, 'n') + ".kvfs");
    CKV520Vfs image = FolderAndFileImage();
    ASSERT_EQ(image.Save(path.c_str()), VFS_OK);
    ASSERT_EQ(image.Save(path.c_str()), VFS_OK);  // over the existing file
    CKV520Vfs loaded;
    ASSERT_EQ(loaded.Load(path.c_str()), VFS_OK);
    EXPECT_NE(loaded.FindFolder(0x0001), nullptr);
  }
  // Only the two archives remain, so saving, even over an existing file, leaves no other file in
  // the directory.
  EXPECT_EQ(dir.Listing().size(), 2u);
}

}  // namespace
