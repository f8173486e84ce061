// Changes of the current folder: creating, removing, pasting, renaming and shrinking
// entries, with their check orders and the space accounting.
#include <cstring>

#include <gtest/gtest.h>

#include "test_support.h"
#include "vfs/kv520_vfs.h"

namespace {

using namespace KV520;
using vfs_test::ChildIds;
using vfs_test::Gbk;
using vfs_test::RootTotal;

// A folder of 102 bytes is its header alone, so it has 0 bytes free. The root starts with 61886
// free bytes and loses 102, leaving 61784. Its 102-byte header plus 61886 make the card's total of
// 61988.
TEST(CreateFolder, TakesItsSizeFromTheCurrentFolder) {
  CKV520Vfs image(0);
  CFolderHeader* folder = nullptr;
  ASSERT_EQ(image.CreateFolder(0x0001, 102, &folder), VFS_OK);
  EXPECT_EQ(folder->GetFreeSize(), 0u);
  EXPECT_EQ(image.GetRoot()->GetFreeSize(), 61784u);
  EXPECT_TRUE(image.IsModified());
  uint8_t pin[24];
  folder->GetDevPin(pin);
  // A new folder's default PIN is "40961375" repeated three times to fill 24 bytes.
  EXPECT_EQ(std::memcmp(pin, "409613754096137540961375", 24), 0);
  EXPECT_EQ(RootTotal(image), 61988u);
}

// Checks run in this order: reserved ID, a size below the 102-byte header, free space, then a
// duplicate ID. The root's free bytes are 61886 − 200 − (16 + 10) = 61660.
TEST(CreateFolder, ChecksInOrder) {
  struct Case {
    const char* what;
    uint16_t id;
    uint32_t size;
    VfsResult expected;
  };
  // The root already holds folder 0001 and file 0002; 61886 - 200 - 26 bytes are free.
  const Case cases[] = {
      {"reserved ID before a too small size", 0x3F01, 10, VFS_E_EXISTS},
      {"reserved ID before a too large size", 0x3F01, 999999, VFS_E_EXISTS},
      {"reserved 0000", 0x0000, 200, VFS_E_EXISTS},
      {"size below the folder header", 0x0003, 101, VFS_E_INVALID_LENGTH},
      {"size below the header before a duplicate", 0x0001, 101, VFS_E_INVALID_LENGTH},
      {"space before a duplicate folder ID", 0x0001, 61661, VFS_E_NO_SPACE},
      {"space before a duplicate file ID", 0x0002, 61661, VFS_E_NO_SPACE},
      {"duplicate folder ID", 0x0001, 200, VFS_E_EXISTS},
      {"file and folder share no ID", 0x0002, 200, VFS_E_EXISTS},
      {"one byte too large", 0x0003, 61661, VFS_E_NO_SPACE},
      {"exactly the free bytes", 0x0003, 61660, VFS_OK},
  };
  for (const Case& c : cases) {
    CKV520Vfs image(0);
    ASSERT_EQ(image.CreateFolder(0x0001, 200), VFS_OK);
    ASSERT_EQ(image.NewFile(0x0002, FILE_TYPE_DATA, 10), VFS_OK);
    EXPECT_EQ(image.CreateFolder(c.id, c.size), c.expected) << c.what;
    // A refusal leaves the free bytes and the child list untouched. The children are listed newest
    // first.
    if (c.expected != VFS_OK) {
      EXPECT_EQ(image.GetRoot()->GetFreeSize(), 61660u) << c.what;
      EXPECT_EQ(ChildIds(*image.GetRoot()), (std::vector<uint16_t>{2, 1})) << c.what;
    }
    EXPECT_EQ(RootTotal(image), 61988u) << c.what;
  }
}

// Only CKV520Vfs limits folder depth; CVirtualFileSystem takes any depth.
TEST(CreateFolder, DepthLimitOnlyInTheTokensImage) {
  CKV520Vfs token(0);
  CVirtualFileSystem plain(0);
  for (CVirtualFileSystem* image : {static_cast<CVirtualFileSystem*>(&token), &plain}) {
    ASSERT_EQ(image->CreateFolder(0x0001, 5000), VFS_OK);
    ASSERT_EQ(image->ChangeDir("0001"), VFS_OK);
    ASSERT_EQ(image->CreateFolder(0x0002, 2000), VFS_OK);
    ASSERT_EQ(image->ChangeDir("0002"), VFS_OK);
  }
  // Two levels below the root: the depth test comes before every other test.
  EXPECT_EQ(token.CreateFolder(0x3F00, 10), VFS_E_UNKNOWN);
  EXPECT_EQ(token.GetSubError(), VFS_SUB_DEPTH_LIMIT);
  EXPECT_EQ(token.GetErrorText(VFS_E_UNKNOWN), Gbk("目录深度已达限制"));
  EXPECT_EQ(token.CreateFolder(0x0003, 200), VFS_E_UNKNOWN);
  EXPECT_EQ(plain.CreateFolder(0x0003, 200), VFS_OK);
  // Files are not limited by depth.
  EXPECT_EQ(token.NewFile(0x0003, FILE_TYPE_DATA, 1), VFS_OK);
  // IsDepthAllowed(4) fails, which is why a folder below 0002 is refused.
  EXPECT_TRUE(token.IsDepthAllowed(3));
  EXPECT_FALSE(token.IsDepthAllowed(4));
  EXPECT_TRUE(plain.IsDepthAllowed(1000));
}

// The type is checked first, then a reserved ID, then a duplicate, then space. A file costs 16
// bytes plus its size, against 61886 − 200 = 61686 free.
TEST(AddFile, ChecksInOrder) {
  struct Case {
    const char* what;
    uint16_t id;
    uint32_t type;
    uint32_t size;
    VfsResult expected;
  };
  // The root holds folder 0001 and has 61686 bytes free.
  const Case cases[] = {
      {"type before a reserved ID", 0x3F00, 5, 10, VFS_E_INVALID_PARAMETER},
      {"type 0xFF", 0x0005, 0xFF, 10, VFS_E_INVALID_PARAMETER},
      {"reserved ID", 0x3F01, FILE_TYPE_DATA, 10, VFS_E_EXISTS},
      {"duplicate before space", 0x0001, FILE_TYPE_DATA, 999999, VFS_E_EXISTS},
      {"one byte too large", 0x0005, FILE_TYPE_DATA, 61686 - 16 + 1, VFS_E_NO_SPACE},
      {"size whose sum passes 32 bits", 0x0005, FILE_TYPE_DATA, 0xFFFFFFF8u, VFS_E_NO_SPACE},
      {"the largest size", 0x0005, FILE_TYPE_DATA, 0xFFFFFFFFu, VFS_E_NO_SPACE},
      {"exactly the free bytes", 0x0005, FILE_TYPE_INTERNAL_EXE, 61686 - 16, VFS_OK},
      {"empty file", 0x0005, FILE_TYPE_EXE, 0, VFS_OK},
  };
  for (const Case& c : cases) {
    CKV520Vfs image(0);
    ASSERT_EQ(image.CreateFolder(0x0001, 200), VFS_OK);
    // The copy starts unmodified, so the next checks show AddFile neither marks the image nor
    // opens a handle.
    CKV520Vfs fresh(image);  // unmodified copy
    CFileHeader* file = nullptr;
    EXPECT_EQ(fresh.AddFile(c.id, c.type, c.size, &file), c.expected) << c.what;
    EXPECT_FALSE(fresh.IsModified()) << c.what;  // AddFile alone never marks the image
    EXPECT_TRUE(fresh.GetOpenFiles().empty()) << c.what;
    if (c.expected == VFS_OK) {
      EXPECT_EQ(file->GetSize(), c.size);
      EXPECT_EQ(file->GetType(), c.type);
      EXPECT_EQ(fresh.GetRoot()->GetFreeSize(), 61686u - 16 - c.size);
    } else {
      EXPECT_EQ(fresh.GetRoot()->GetFreeSize(), 61686u) << c.what;
    }
    EXPECT_EQ(RootTotal(fresh), 61988u) << c.what;
  }
}

// NewFile marks the image, but opens the file only when a handle pointer is given. New data is
// zero-filled.
TEST(NewFile, MarksModifiedAndOpensOnlyWithAHandle) {
  CKV520Vfs image(0);
  ASSERT_EQ(image.NewFile(0x0001, FILE_TYPE_DATA, 4), VFS_OK);
  EXPECT_TRUE(image.IsModified());
  EXPECT_TRUE(image.GetOpenFiles().empty());
  CFileHeader* handle = nullptr;
  ASSERT_EQ(image.NewFile(0x0002, FILE_TYPE_DATA, 4, &handle), VFS_OK);
  EXPECT_TRUE(image.IsFileOpen(handle));
  const uint8_t zeros[4] = {};
  EXPECT_EQ(std::memcmp(handle->GetData(), zeros, 4), 0);
  CKV520Vfs unmodified(image);
  // A refused duplicate does not mark the copy.
  EXPECT_EQ(unmodified.NewFile(0x0002, FILE_TYPE_DATA, 4), VFS_E_EXISTS);
  EXPECT_FALSE(unmodified.IsModified());
}

// 254 files and one folder make 255 children, which fills the root though bytes remain.
// CreateFolder, AddFile and both Paste kinds are then refused with VFS_E_NO_SPACE.
TEST(FolderEntries, TwoHundredFiftyFiveChildrenFillAFolder) {
  CKV520Vfs image(0);
  for (uint16_t id = 1; id <= 254; ++id) ASSERT_EQ(image.NewFile(id, FILE_TYPE_DATA, 0), VFS_OK);
  ASSERT_EQ(image.CreateFolder(0x00FF, 200), VFS_OK);
  CKV520Vfs other(0);
  ASSERT_EQ(other.CreateFolder(0x0500, 200), VFS_OK);
  ASSERT_EQ(other.NewFile(0x0501, FILE_TYPE_DATA, 1), VFS_OK);
  CFileHeader* file = nullptr;
  EXPECT_EQ(image.CreateFolder(0x0400, 200), VFS_E_NO_SPACE);
  EXPECT_EQ(image.AddFile(0x0400, FILE_TYPE_DATA, 1, &file), VFS_E_NO_SPACE);
  EXPECT_EQ(image.Paste(*other.FindFolder(0x0500)), VFS_E_NO_SPACE);
  EXPECT_EQ(image.Paste(*other.FindFile(0x0501)), VFS_E_NO_SPACE);
  // A duplicate is still a duplicate in a full folder.
  EXPECT_EQ(image.AddFile(0x0001, FILE_TYPE_DATA, 1, &file), VFS_E_EXISTS);
  // Removing one child frees a slot for a new one.
  ASSERT_EQ(image.RemoveFile(0x0001), VFS_OK);
  EXPECT_EQ(image.AddFile(0x0400, FILE_TYPE_DATA, 1, &file), VFS_OK);
}

// A matching file is returned as it is when its size is at least the requested size, so 300 bytes
// serve a request for 200 and keep their data. A larger request or a different type is refused.
TEST(CreateOrOpenFile, ReusesMatchingFilesOnly) {
  CKV520Vfs image(0);
  CFileHeader* existing = nullptr;
  ASSERT_EQ(image.NewFile(0x0001, FILE_TYPE_DATA, 300, &existing), VFS_OK);
  existing->GetData()[299] = 0x5A;
  ASSERT_EQ(image.CreateFolder(0x0002, 200), VFS_OK);
  const uint32_t freeBefore = image.GetRoot()->GetFreeSize();

  CFileHeader* file = nullptr;
  EXPECT_EQ(image.CreateOrOpenFile(0x0001, FILE_TYPE_DATA, 200, &file), VFS_OK);
  EXPECT_EQ(file, existing);
  EXPECT_EQ(file->GetSize(), 300u);
  EXPECT_EQ(file->GetData()[299], 0x5A);
  EXPECT_EQ(image.CreateOrOpenFile(0x0001, FILE_TYPE_DATA, 300, &file), VFS_OK);
  EXPECT_EQ(image.CreateOrOpenFile(0x0001, FILE_TYPE_DATA, 400, &file), VFS_E_SIZE_MISMATCH);
  EXPECT_EQ(image.CreateOrOpenFile(0x0001, FILE_TYPE_RSA_PUBLIC, 200, &file), VFS_E_TYPE_MISMATCH);
  // 0x101 agrees with FILE_TYPE_DATA in its low byte, so it matches.
  EXPECT_EQ(image.CreateOrOpenFile(0x0001, 0x101, 200, &file), VFS_OK);  // the type is compared as a byte
  EXPECT_EQ(image.CreateOrOpenFile(0x0002, FILE_TYPE_DATA, 10, &file), VFS_E_EXISTS);  // a folder
  // None of these calls takes space from the root.
  EXPECT_EQ(image.GetRoot()->GetFreeSize(), freeBefore);

  CKV520Vfs fresh(image);
  // A file created through CreateOrOpenFile neither marks the image nor leaves a handle open.
  ASSERT_EQ(fresh.CreateOrOpenFile(0x0003, FILE_TYPE_DATA, 10, &file), VFS_OK);
  EXPECT_EQ(fresh.FindFile(0x0003), file);
  EXPECT_FALSE(fresh.IsModified());
  EXPECT_TRUE(fresh.GetOpenFiles().empty());
}

// Opens are counted, so a file opened twice and closed once is still in use.
TEST(RemoveFile, RefusesOpenFilesAndGivesSpaceBack) {
  CKV520Vfs image(0);
  CFileHeader* handle = nullptr;
  ASSERT_EQ(image.NewFile(0x0001, FILE_TYPE_DATA, 100), VFS_OK);
  ASSERT_EQ(image.CreateFolder(0x0002, 200), VFS_OK);
  ASSERT_EQ(image.OpenFile(0x0001, &handle), VFS_OK);
  ASSERT_EQ(image.OpenFile(0x0001, &handle), VFS_OK);
  ASSERT_EQ(image.CloseFile(handle), VFS_OK);

  EXPECT_EQ(image.RemoveFile(0x0003), VFS_E_FILE_NOT_FOUND);
  // A folder ID is not a file, so RemoveFile reports it as not found.
  EXPECT_EQ(image.RemoveFile(0x0002), VFS_E_FILE_NOT_FOUND);  // a folder
  EXPECT_EQ(image.RemoveFile(0x0001), VFS_E_UNKNOWN);          // opened twice, closed once
  EXPECT_EQ(image.GetErrorText(VFS_E_UNKNOWN), Gbk("文件正在使用"));
  ASSERT_EQ(image.CloseFile(handle), VFS_OK);
  CKV520Vfs removed(image);
  EXPECT_EQ(removed.RemoveFile(0x0001), VFS_OK);
  EXPECT_TRUE(removed.IsModified());
  // The file's 100 + 16 bytes come back, leaving only folder 0002's 200 bytes allocated.
  EXPECT_EQ(removed.GetRoot()->GetFreeSize(), 61886u - 200);
  EXPECT_EQ(ChildIds(*removed.GetRoot()), (std::vector<uint16_t>{2}));
}

// RemoveFolder deletes children in list order and stops at the first open file. Everything it met
// before that stays deleted. Each deleted entry's bytes go back to its parent, so every folder
// keeps its total.
TEST(RemoveFolder, StopsAtAnOpenFileKeepingTheAccountExact) {
  // Root: 0001 { 0011 (file), 0012 { 0021 (file), 0022 (open file), 0023 (file) }, 0013 (file) }
  // listed newest first, so the walk meets 0013, then 0012 (0023, then the open 0022).
  CKV520Vfs image(0);
  ASSERT_EQ(image.CreateFolder(0x0001, 3000), VFS_OK);
  ASSERT_EQ(image.ChangeDir("0001"), VFS_OK);
  ASSERT_EQ(image.NewFile(0x0011, FILE_TYPE_DATA, 11), VFS_OK);
  ASSERT_EQ(image.CreateFolder(0x0012, 1000), VFS_OK);
  ASSERT_EQ(image.NewFile(0x0013, FILE_TYPE_DATA, 13), VFS_OK);
  ASSERT_EQ(image.ChangeDir("0012"), VFS_OK);
  CFileHeader* open = nullptr;
  ASSERT_EQ(image.NewFile(0x0021, FILE_TYPE_DATA, 21), VFS_OK);
  ASSERT_EQ(image.NewFile(0x0022, FILE_TYPE_DATA, 22, &open), VFS_OK);
  ASSERT_EQ(image.NewFile(0x0023, FILE_TYPE_DATA, 23), VFS_OK);
  ASSERT_EQ(image.ChangeDir("\\"), VFS_OK);

  // A copy of a copy lists everything in the original order and starts unmodified.
  const CKV520Vfs once(image);
  // A copy of a copy, so that the image starts unmodified and the handle below is the only one
  // open.
  CKV520Vfs walked(once);
  ASSERT_EQ(walked.ChangeDir("\\0001\\0012"), VFS_OK);
  CFileHeader* handle = nullptr;
  ASSERT_EQ(walked.OpenFile(0x0022, &handle), VFS_OK);
  ASSERT_EQ(walked.ChangeDir(".."), VFS_OK);
  ASSERT_EQ(walked.ChangeDir(".."), VFS_OK);
  ASSERT_FALSE(walked.IsModified());

  EXPECT_EQ(walked.RemoveFolder(0x0009), VFS_E_UNKNOWN);
  EXPECT_EQ(walked.GetErrorText(VFS_E_UNKNOWN), Gbk("目录不存在"));
  EXPECT_EQ(walked.RemoveFolder(0x0001), VFS_E_UNKNOWN);
  EXPECT_EQ(walked.GetErrorText(VFS_E_UNKNOWN), Gbk("文件正在使用"));
  // The failed removal still marks the image, since entries were deleted.
  EXPECT_TRUE(walked.IsModified());
  // What the walk met before the open file is gone at each level; the rest stays.
  const CFolderHeader* f1 = walked.FindFolder(0x0001);
  ASSERT_NE(f1, nullptr);
  EXPECT_EQ(ChildIds(*f1), (std::vector<uint16_t>{0x0012, 0x0011}));
  // 0013 is gone, so 0012 now heads 0001's list.
  const auto* f12 = static_cast<const CFolderHeader*>(f1->GetFirstChild());
  EXPECT_EQ(ChildIds(*f12), (std::vector<uint16_t>{0x0022, 0x0021}));
  EXPECT_EQ(RootTotal(walked), 61988u);
  // 0001 still accounts for its whole 3000 bytes.
  EXPECT_EQ(walked.GetFolderStatistics(*f1).GetTotalSize(), 3000u);

  ASSERT_EQ(walked.CloseFile(handle), VFS_OK);
  EXPECT_EQ(walked.RemoveFolder(0x0001), VFS_OK);
  // With the handle closed, all 3000 bytes of 0001 return to the root.
  EXPECT_EQ(walked.GetRoot()->GetFreeSize(), 61886u);
  EXPECT_EQ(walked.GetFirstEntry(), nullptr);
}

// An open file directly inside the folder stops the removal before anything is deleted. The
// folder's 500 bytes stay allocated.
TEST(RemoveFolder, OpenFileInTheFolderItselfStopsAtOnce) {
  CKV520Vfs image(0);
  ASSERT_EQ(image.CreateFolder(0x0001, 500), VFS_OK);
  ASSERT_EQ(image.ChangeDir("0001"), VFS_OK);
  CFileHeader* handle = nullptr;
  ASSERT_EQ(image.NewFile(0x0002, FILE_TYPE_DATA, 5, &handle), VFS_OK);
  ASSERT_EQ(image.ChangeDir(".."), VFS_OK);
  EXPECT_EQ(image.RemoveFolder(0x0001), VFS_E_UNKNOWN);
  EXPECT_EQ(image.GetSubError(), VFS_SUB_FILE_IN_USE);
  EXPECT_EQ(image.GetRoot()->GetFreeSize(), 61886u - 500);
  EXPECT_EQ(ChildIds(*image.FindFolder(0x0001)), (std::vector<uint16_t>{2}));
}

// A pasted folder lists its children in the reverse of the source's order: C, B, A becomes A, B,
// C. It takes its whole 1000-byte allocation from the target.
TEST(Paste, CopiesFoldersReversedAndChecksSpaceBeforeDuplicates) {
  CKV520Vfs source(0);
  ASSERT_EQ(source.CreateFolder(0x0010, 1000), VFS_OK);
  ASSERT_EQ(source.ChangeDir("0010"), VFS_OK);
  ASSERT_EQ(source.NewFile(0x000A, FILE_TYPE_DATA, 3), VFS_OK);
  ASSERT_EQ(source.NewFile(0x000B, FILE_TYPE_DATA, 3), VFS_OK);
  ASSERT_EQ(source.CreateFolder(0x000C, 200), VFS_OK);
  source.FindFile(0x000A)->GetData()[2] = 0x77;
  const CFolderHeader& folder = *source.GetCurrentFolder();
  ASSERT_EQ(ChildIds(folder), (std::vector<uint16_t>{0x000C, 0x000B, 0x000A}));

  CKV520Vfs target(0);
  ASSERT_EQ(target.Paste(folder), VFS_OK);
  EXPECT_TRUE(target.IsModified());
  const CFolderHeader* pasted = target.FindFolder(0x0010);
  ASSERT_NE(pasted, nullptr);
  EXPECT_EQ(ChildIds(*pasted), (std::vector<uint16_t>{0x000A, 0x000B, 0x000C}));
  EXPECT_EQ(static_cast<const CFileHeader*>(pasted->GetFirstChild())->GetData()[2], 0x77);
  EXPECT_EQ(target.GetRoot()->GetFreeSize(), 61886u - 1000);
  EXPECT_EQ(target.Paste(folder), VFS_E_EXISTS);
  EXPECT_EQ(RootTotal(target), 61988u);

  // Space is tested before the ID.
  CKV520Vfs small(0);
  // This leaves the root 999 free bytes, one short of the folder's 1000. It is refused for space,
  // though 0x0010 is also taken.
  ASSERT_EQ(small.CreateFolder(0x0010, 61886 - 999), VFS_OK);
  EXPECT_EQ(small.Paste(folder), VFS_E_NO_SPACE);

  // A folder pasted into itself never fits: its allocation exceeds its own free bytes.
  EXPECT_EQ(source.PasteFolder(folder), VFS_E_NO_SPACE);
  // Beside itself it is a duplicate.
  ASSERT_EQ(source.ChangeDir(".."), VFS_OK);
  EXPECT_EQ(source.PasteFolder(folder), VFS_E_EXISTS);
}

// A pasted file is a separate copy with its type and data. It costs its size plus 16, here 21
// bytes.
TEST(Paste, CopiesFilesWithTheirData) {
  CKV520Vfs source(0);
  CFileHeader* file = nullptr;
  ASSERT_EQ(source.NewFile(0x0001, FILE_TYPE_RSA_PRIVATE, 5, &file), VFS_OK);
  std::memcpy(file->GetData(), "abcde", 5);

  CKV520Vfs target(0);
  ASSERT_EQ(target.CreateFolder(0x0002, 200), VFS_OK);
  ASSERT_EQ(target.ChangeDir("0002"), VFS_OK);
  ASSERT_EQ(target.Paste(*file), VFS_OK);
  const CFileHeader* copy = target.FindFile(0x0001);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, file);
  EXPECT_EQ(copy->GetType(), FILE_TYPE_RSA_PRIVATE);
  EXPECT_EQ(std::memcmp(copy->GetData(), "abcde", 5), 0);
  EXPECT_EQ(target.GetCurrentFolder()->GetFreeSize(), 200u - 102 - 21);
  EXPECT_EQ(target.Paste(*file), VFS_E_EXISTS);

  CKV520Vfs tight(0);
  // 20 free bytes are one short of the 21 the file needs.
  ASSERT_EQ(tight.CreateFolder(0x0002, 102 + 20), VFS_OK);
  ASSERT_EQ(tight.ChangeDir("0002"), VFS_OK);
  EXPECT_EQ(tight.PasteFile(*file), VFS_E_NO_SPACE);
}

// Every refusal below leaves the copy unmodified. A successful change marks it, and the entry is
// then found by its new ID.
TEST(ChangeId, RefusesReservedAndTakenIds) {
  CKV520Vfs image(0);
  CFolderHeader* folder = nullptr;
  ASSERT_EQ(image.CreateFolder(0x0001, 200, &folder), VFS_OK);
  ASSERT_EQ(image.NewFile(0x0002, FILE_TYPE_DATA, 1), VFS_OK);
  CKV520Vfs fresh(image);
  CUnknownHeader* entry = fresh.FindFolder(0x0001);
  EXPECT_EQ(fresh.ChangeId(entry, 0x3F00), VFS_E_EXISTS);
  EXPECT_EQ(fresh.ChangeId(entry, 0x0002), VFS_E_EXISTS);
  EXPECT_EQ(fresh.ChangeId(entry, 0x0001), VFS_E_EXISTS);  // its own ID counts too
  EXPECT_FALSE(fresh.IsModified());
  EXPECT_EQ(fresh.ChangeId(entry, 0x1234), VFS_OK);
  EXPECT_TRUE(fresh.IsModified());
  EXPECT_EQ(entry->GetId(), 0x1234);
  EXPECT_NE(fresh.FindFolder(0x1234), nullptr);
}

// A shrink gives the freed bytes back to the current folder. A file cannot grow. A folder cannot
// go below its 102-byte header or above its present size.
TEST(Shrink, GivesBytesBackToTheCurrentFolder) {
  CKV520Vfs image(0);
  CFileHeader* file = nullptr;
  CFolderHeader* folder = nullptr;
  ASSERT_EQ(image.NewFile(0x0001, FILE_TYPE_DATA, 100, &file), VFS_OK);
  ASSERT_EQ(image.CreateFolder(0x0002, 500, &folder), VFS_OK);
  const uint32_t freeBefore = image.GetRoot()->GetFreeSize();

  CKV520Vfs fresh(image);
  EXPECT_FALSE(fresh.ShrinkFile(fresh.FindFile(0x0001), 101));
  EXPECT_FALSE(fresh.IsModified());
  EXPECT_TRUE(fresh.ShrinkFile(fresh.FindFile(0x0001), 40));
  EXPECT_TRUE(fresh.IsModified());
  EXPECT_EQ(fresh.FindFile(0x0001)->GetSize(), 40u);
  EXPECT_EQ(fresh.GetRoot()->GetFreeSize(), freeBefore + 60);

  EXPECT_FALSE(fresh.ShrinkFolder(fresh.FindFolder(0x0002), 101));
  EXPECT_FALSE(fresh.ShrinkFolder(fresh.FindFolder(0x0002), 501));
  EXPECT_TRUE(fresh.ShrinkFolder(fresh.FindFolder(0x0002), 150));
  // 150 − 102 = 48 bytes free, as the folder had no children.
  EXPECT_EQ(fresh.FindFolder(0x0002)->GetFreeSize(), 48u);
  // The file returned 60 bytes and the folder 500 − 150 = 350.
  EXPECT_EQ(fresh.GetRoot()->GetFreeSize(), freeBefore + 60 + 350);
  EXPECT_EQ(RootTotal(fresh), 61988u);
}

}  // namespace
