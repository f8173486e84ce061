// Open file handles, reads and writes, and the access checks.
#include <cstring>

#include <gtest/gtest.h>

#include "test_support.h"
#include "vfs/kv520_vfs.h"

namespace {

using namespace KV520;

TEST(FileHandles, OpenReadWriteClose) {
  CKV520Vfs image(0);
  ASSERT_EQ(image.NewFile(0x0001, FILE_TYPE_EXE, 8), VFS_OK);
  // The copy starts unmodified, and opening a file does not set the flag.
  CKV520Vfs fresh(image);
  CFileHeader sentinel(0x0009, FILE_TYPE_DATA, 0);
  // The handle points at a real header beforehand, so the check proves that a failed OpenFile
  // writes nullptr rather than leaving the old value.
  CFileHeader* handle = &sentinel;  // must be overwritten
  EXPECT_EQ(fresh.OpenFile(0x0002, &handle), VFS_E_FILE_NOT_FOUND);
  EXPECT_EQ(handle, nullptr);
  ASSERT_EQ(fresh.OpenFile(0x0001, &handle), VFS_OK);
  EXPECT_FALSE(fresh.IsModified());

  // No access check: an executable can be read and written through a handle.
  EXPECT_EQ(fresh.WriteFile(handle, 2, 3, "abc"), VFS_OK);
  EXPECT_TRUE(fresh.IsModified());
  char out[8] = {};
  EXPECT_EQ(fresh.ReadFile(handle, 0, 8, out), VFS_OK);
  // New file data starts zeroed, and the write at offset 2 fills only bytes 2 to 4.
  EXPECT_EQ(std::memcmp(out, "\0\0abc\0\0\0", 8), 0);

  EXPECT_EQ(fresh.CloseFile(handle), VFS_OK);
  // Once closed, the pointer no longer names an open file, so every call rejects it just as it
  // rejects nullptr.
  EXPECT_EQ(fresh.CloseFile(handle), VFS_E_INVALID_HANDLE);
  EXPECT_EQ(fresh.ReadFile(handle, 0, 1, out), VFS_E_INVALID_HANDLE);
  EXPECT_EQ(fresh.WriteFile(handle, 0, 1, "x"), VFS_E_INVALID_HANDLE);
  EXPECT_EQ(fresh.ReadFile(nullptr, 0, 1, out), VFS_E_INVALID_HANDLE);
  EXPECT_EQ(fresh.CloseFile(nullptr), VFS_E_INVALID_HANDLE);
}

TEST(FileHandles, SameFileOpenTwiceNeedsTwoCloses) {
  CKV520Vfs image(0);
  CFileHeader* first = nullptr;
  CFileHeader* second = nullptr;
  ASSERT_EQ(image.NewFile(0x0001, FILE_TYPE_DATA, 1, &first), VFS_OK);
  ASSERT_EQ(image.NewFile(0x0002, FILE_TYPE_DATA, 1, &second), VFS_OK);
  // NewFile with an out pointer already opened both files, and opening 0x0001 again adds a second
  // list entry rather than a count.
  ASSERT_EQ(image.OpenFile(0x0001, &first), VFS_OK);
  EXPECT_EQ(image.GetOpenFiles(), (std::vector<CFileHeader*>{first, second, first}));
  // FindOpenFile returns an iterator into the open-file list; here it points at position 1.
  EXPECT_EQ(image.FindOpenFile(second) - image.GetOpenFiles().begin(), 1);
  ASSERT_EQ(image.CloseFile(first), VFS_OK);
  // Only the first occurrence goes; later entries move up.
  EXPECT_EQ(image.GetOpenFiles(), (std::vector<CFileHeader*>{second, first}));
  // The file stays open through its remaining entry and needs one more close.
  EXPECT_TRUE(image.IsFileOpen(first));
}

TEST(FileHandles, HandlesOutliveNavigation) {
  CKV520Vfs image(0);
  ASSERT_EQ(image.CreateFolder(0x0001, 500), VFS_OK);
  ASSERT_EQ(image.ChangeDir("0001"), VFS_OK);
  CFileHeader* handle = nullptr;
  ASSERT_EQ(image.NewFile(0x0002, FILE_TYPE_DATA, 4, &handle), VFS_OK);
  // Back at the root, the handle still reaches the file inside 0001.
  ASSERT_EQ(image.ChangeDir("\\"), VFS_OK);
  EXPECT_EQ(image.WriteFile(handle, 0, 4, "wxyz"), VFS_OK);
  char out[4];
  EXPECT_EQ(image.ReadFile(handle, 0, 4, out), VFS_OK);
  EXPECT_EQ(std::memcmp(out, "wxyz", 4), 0);
  EXPECT_EQ(image.GetOpenFiles().size(), 1u);
}

TEST(FileData, RangeEndsAtTheFileSize) {
  CKV520Vfs image(0);
  CFileHeader* file = nullptr;
  ASSERT_EQ(image.NewFile(0x0001, FILE_TYPE_DATA, 10, &file), VFS_OK);
  struct Case {
    uint32_t offset;
    uint32_t length;
    VfsResult expected;
  };
  // A range is valid when offset + length ≤ 10, so a zero-length range exactly at the end is
  // allowed. The sum is checked without 32-bit wrap, so 2 + 0xFFFFFFFF is refused.
  const Case cases[] = {
      {0, 10, VFS_OK},
      {10, 0, VFS_OK},
      {10, 1, VFS_E_OUT_OF_RANGE},
      {11, 0, VFS_E_OUT_OF_RANGE},
      {9, 2, VFS_E_OUT_OF_RANGE},
      {2, 0xFFFFFFFFu, VFS_E_OUT_OF_RANGE},  // the sum passes 32 bits
      {0xFFFFFFFFu, 2, VFS_E_OUT_OF_RANGE},
  };
  uint8_t buffer[16] = {};
  for (const Case& c : cases) {
    // AllowRead and AllowWrite serve as the access check, so with this data file only the range
    // decides the result, the same way for reads and writes.
    EXPECT_EQ(image.ReadFileData(file, c.offset, c.length, buffer, AllowRead), c.expected)
        << c.offset << "+" << c.length;
    EXPECT_EQ(image.WriteFileData(file, c.offset, c.length, buffer, AllowWrite), c.expected)
        << c.offset << "+" << c.length;
  }
}

TEST(FileData, AccessChecksFollowTheFileType) {
  struct Case {
    uint8_t type;
    bool readable;
    bool writable;
  };
  const Case cases[] = {
      {FILE_TYPE_EXE, false, true},
      {FILE_TYPE_DATA, true, true},
      {FILE_TYPE_RSA_PUBLIC, true, true},
      {FILE_TYPE_RSA_PRIVATE, false, true},
      {FILE_TYPE_INTERNAL_EXE, false, false},
  };
  for (const Case& c : cases) {
    CKV520Vfs image(0);
    CFileHeader* file = nullptr;
    // AddFile leaves the modified flag clear, so the flag afterwards shows only whether the write
    // below succeeded.
    ASSERT_EQ(image.AddFile(0x0001, c.type, 4, &file), VFS_OK);
    uint8_t buffer[4] = {1, 2, 3, 4};
    EXPECT_EQ(IsReadableFile(*file, 0), c.readable) << int(c.type);
    EXPECT_EQ(IsWritableFile(*file, 0), c.writable) << int(c.type);
    // A private key passes this check even though it is not readable.
    EXPECT_EQ(IsReadableOrPrivateKey(*file, 0), c.readable || c.type == FILE_TYPE_RSA_PRIVATE) << int(c.type);
    EXPECT_EQ(image.ReadFileData(file, 0, 4, buffer, IsReadableFile), c.readable ? VFS_OK : VFS_E_ACCESS_DENIED);
    EXPECT_EQ(image.WriteFileData(file, 0, 4, buffer, IsWritableFile), c.writable ? VFS_OK : VFS_E_ACCESS_DENIED);
    EXPECT_EQ(image.IsModified(), c.writable) << int(c.type);
    // The access check comes before the range check.
    EXPECT_EQ(image.ReadFileData(file, 4, 1, buffer, IsReadableFile),
              c.readable ? VFS_E_OUT_OF_RANGE : VFS_E_ACCESS_DENIED);
  }
}

}  // namespace
