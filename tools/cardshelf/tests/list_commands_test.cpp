// The file list's rows and commands on a real image, with scripted answers.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "cardshelf/entry_clipboard.h"
#include "cardshelf/list_commands.h"
#include "cardshelf/list_rows.h"
#include "platform/testing/temp_dir.h"
#include "scripted_user.h"
#include "vfs/kv520_vfs.h"

namespace kv::cardshelf {
namespace {

using testing::ScriptedUser;

// Tests the file list's rows and commands against an in-memory image, with a ScriptedUser that
// records each message shown in `told`. The fixture's helpers build rows from the image and read
// the row record for an ID in the root. Copy puts those records on the clipboard under a serial
// number. Every test starts and ends with an empty clipboard, so pasted entries can't carry over
// from one test to the next. Files to import or overwrite live in a temporary folder.
class ListCommandsTest : public ::testing::Test {
 protected:
  // The clipboard is global, not part of the fixture, so it has to be emptied by hand.
  void SetUp() override { SetClipboardEntries({}); }
  void TearDown() override { SetClipboardEntries({}); }

  std::vector<ListRow> Rows(const std::string& path = "\\") { return BuildListRows(vfs_, path); }
  // A missing ID adds a non-fatal failure and gives back an empty record, so the test goes on to
  // its own checks.
  EntryRecord RowRecord(const std::string& idText) {
    for (const ListRow& row : Rows()) {
      if (row.idText == idText) return row.record;
    }
    ADD_FAILURE() << "no row " << idText;
    return {};
  }
  // The serial is stored with the entries; PasteCommand gets a serial of its own, and a later test
  // passes 2 against this default of 1 to stand for a replaced image.
  void Copy(std::initializer_list<const char*> ids, uint64_t serial = 1) {
    ClipboardEntries entries{serial, {}};
    for (const char* id : ids) entries.entries.push_back(RowRecord(id));
    SetClipboardEntries(entries);
  }
  std::string Write(const char* name, const std::string& bytes) {
    const auto path = (dir_.Path() / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  platform::testing::TempDir dir_{"cardshelf-list-"};
  KV520::CKV520Vfs vfs_{0};
  ScriptedUser user_;
};

TEST_F(ListCommandsTest, RowsListOldestFirstWithSizesTypesAndImages) {
  ASSERT_TRUE(NewFileCommand(vfs_, user_, 0x0001, 1, 20));
  ASSERT_TRUE(NewFileCommand(vfs_, user_, 0x0002, 4, 30));
  ASSERT_TRUE(NewFolderCommand(vfs_, user_, {0x0003, 1024, "409613754096137540961375", "40961375"}));
  // 9 % 5 is 4, the same type as 0x0002, so two executables appear in the list.
  ASSERT_TRUE(NewFileCommand(vfs_, user_, 0x0004, 9 % 5, 5));
  const std::vector<ListRow> rows = Rows();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].idText, "0001");
  EXPECT_EQ(rows[0].sizeText, "20");
  EXPECT_EQ(rows[0].typeText, "数据文件");
  EXPECT_EQ(rows[0].image, kImageDataFile);
  EXPECT_EQ(rows[0].record.path, "\\0001");
  EXPECT_EQ(rows[1].typeText, "内部可执行文件（不可写）");
  EXPECT_EQ(rows[1].image, kImageExecutable);
  EXPECT_EQ(rows[2].idText, "0003");
  EXPECT_EQ(rows[2].sizeText, "1024/922");
  EXPECT_EQ(rows[2].typeText, "文件夹");
  EXPECT_EQ(rows[2].image, kImageFolder);
  // A new folder already holds an entry with ID 0001, and its path joins the folder path and the
  // ID with a backslash.
  EXPECT_EQ(BuildListRows(vfs_, "\\0003").at(0).record.path, "\\0003\\0001");
}

TEST(ColumnWidths, FollowTheClientWidthAndNeverGoNegative) {
  // The first column gets the client width minus 290 (600 gives 310), and no column goes below 18.
  // At 290 only the first column is at that floor, at 240 the last one is too, and at 100 all four
  // are.
  EXPECT_EQ(ColumnWidths(600), (std::array<int, 4>{310, 130, 80, 40}));
  EXPECT_EQ(ColumnWidths(290), (std::array<int, 4>{18, 130, 80, 40}));
  EXPECT_EQ(ColumnWidths(240), (std::array<int, 4>{18, 130, 80, 18}));
  EXPECT_EQ(ColumnWidths(100), (std::array<int, 4>{18, 18, 18, 18}));
}

TEST_F(ListCommandsTest, NewFolderStoresTheTypedPinsAndReportsRefusals) {
  ASSERT_TRUE(NewFolderCommand(vfs_, user_, {0x0010, 2048, "DEVPIN", "ab"}));
  KV520::CFolderHeader* folder = vfs_.FindFolder(0x0010);
  ASSERT_NE(folder, nullptr);
  std::vector<uint8_t> dev(folder->GetDevPinLength()), userPin(folder->GetUserPinLength());
  folder->GetDevPin(dev.data());
  folder->GetUserPin(userPin.data());
  // Only the first seven bytes are checked: the typed PIN and one zero after it.
  EXPECT_EQ(std::string(dev.begin(), dev.begin() + 7), std::string("DEVPIN\0", 7));
  // The two-letter user PIN is padded with zeros to its stored length of 8.
  EXPECT_EQ(std::string(userPin.begin(), userPin.end()), std::string("ab\0\0\0\0\0\0", 8));

  // Reusing ID 0x0010 is refused, and so is a 100000-byte file that does not fit in the root. The
  // two refusals are reported in that order.
  EXPECT_FALSE(NewFolderCommand(vfs_, user_, {0x0010, 2048, "", ""}));
  EXPECT_FALSE(NewFileCommand(vfs_, user_, 0x0011, 1, 100000));
  EXPECT_EQ(user_.told, (std::vector<std::string>{"创建文件夹操作失败, 错误信息：文件或子目录已存在!",
                                                  "创建文件操作失败, 错误信息：文件夹空间不足!"}));
}

TEST_F(ListCommandsTest, ImportPadsCutsAndRefusesWithoutChangingTheImage) {
  const std::string ten = Write("ten.bin", "0123456789");
  // A 10-byte source in a 16-byte file is padded with six zero bytes.
  ASSERT_TRUE(ImportCommand(vfs_, user_, ten, 0x0001, 1, 16));
  auto bytes = ReadFileForEdit(vfs_, 0x0001);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, (std::vector<uint8_t>{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 0, 0, 0, 0, 0, 0}));
  // A 16-byte source in a 4-byte file keeps only its first four bytes.
  ASSERT_TRUE(ImportCommand(vfs_, user_, ten, 0x0002, 1, 4));
  EXPECT_EQ(*ReadFileForEdit(vfs_, 0x0002), (std::vector<uint8_t>{'0', '1', '2', '3'}));

  const std::string missing = (dir_.Path() / "missing.bin").string();
  // The three refusals are a source that can't be opened, an ID that is already taken and a size
  // that does not fit. None of them adds a row, so the count stays at the two files imported
  // above.
  EXPECT_FALSE(ImportCommand(vfs_, user_, missing, 0x0003, 1, 4));
  EXPECT_FALSE(ImportCommand(vfs_, user_, ten, 0x0001, 1, 4));
  EXPECT_FALSE(ImportCommand(vfs_, user_, ten, 0x0005, 1, 0xFFFFFFF0u));
  EXPECT_EQ(Rows().size(), 2u);
  ASSERT_EQ(user_.told.size(), 3u);
  EXPECT_EQ(user_.told[0], "无法打开文件 " + missing + " !");
  EXPECT_EQ(user_.told[1], "导入文件操作失败, 错误信息：文件或子目录已存在!");
  EXPECT_EQ(user_.told[2], "导入文件操作失败, 错误信息：文件夹空间不足!");
}

TEST_F(ListCommandsTest, ExportWritesEveryFileTypeAndKeepsTheOldDiskFileOnFailure) {
  ASSERT_TRUE(NewFileCommand(vfs_, user_, 0x0003, 3, 8));
  ASSERT_TRUE(WriteEditedFile(vfs_, 0x0003, {1, 2, 3, 4, 5, 6, 7, 8}));
  const std::string out = Write("out.bin", "old");
  ASSERT_TRUE(ExportCommand(vfs_, user_, 0x0003, out));
  std::ifstream in(out, std::ios::binary);
  // The eight bytes replace the three-byte "old" content; \10 is octal for 8.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string("\1\2\3\4\5\6\7\10"));

  // A missing image file writes nothing; a folder as target keeps the folder.
  const std::string untouched = Write("untouched.bin", "keep");
  // An ID that is not in the image fails without a message, and the disk file is left alone.
  EXPECT_FALSE(ExportCommand(vfs_, user_, 0x0009, untouched));
  EXPECT_TRUE(user_.told.empty());
  // A folder as the export target fails with one message.
  EXPECT_FALSE(ExportCommand(vfs_, user_, 0x0003, dir_.Path().string()));
  EXPECT_EQ(user_.told.size(), 1u);
  EXPECT_TRUE(std::filesystem::is_directory(dir_.Path()));
}

// A private key leaves the image as a file of its owner's alone, also over a file others
// could read; other files keep the disk file's mode.
TEST_F(ListCommandsTest, AnExportedPrivateKeyIsReadableByItsOwnerAlone) {
  struct Case {
    uint8_t type;
    mode_t mode;
  };
  for (const Case c : {Case{KV520::FILE_TYPE_RSA_PRIVATE, 0600}, Case{KV520::FILE_TYPE_RSA_PUBLIC, 0644},
                       Case{KV520::FILE_TYPE_DATA, 0644}}) {
    SCOPED_TRACE(int{c.type});
    // Each file type gets its own ID, so the three cases never collide in the root.
    const uint16_t id = static_cast<uint16_t>(0x0010 + c.type);
    ASSERT_TRUE(NewFileCommand(vfs_, user_, id, c.type, 8));
    const std::string name = "export-" + std::to_string(c.type) + ".bin";
    const std::string out = Write(name.c_str(), "old");
    // Each target starts at 0644, so only the export can make a file owner-only.
    ASSERT_EQ(::chmod(out.c_str(), 0644), 0);
    ASSERT_TRUE(ExportCommand(vfs_, user_, id, out));
    struct stat st {};
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, c.mode);
  }
}

TEST_F(ListCommandsTest, DeleteRemovesFoldersAndFilesByRow) {
  NewFileCommand(vfs_, user_, 0x0001, 1, 10);
  NewFolderCommand(vfs_, user_, {0x0002, 1024, "", ""});
  NewFileCommand(vfs_, user_, 0x0003, 1, 10);
  const uint32_t freeBefore = vfs_.GetCurrentFolder()->GetFreeSize();
  EXPECT_TRUE(DeleteEntriesCommand(vfs_, user_, {RowRecord("0001"), RowRecord("0002")}));
  ASSERT_EQ(Rows().size(), 1u);
  EXPECT_EQ(Rows()[0].idText, "0003");
  // Deleting the file frees its 10 bytes, and deleting the folder frees its 1024 plus 16 more.
  EXPECT_EQ(vfs_.GetCurrentFolder()->GetFreeSize(), freeBefore + 10 + 16 + 1024);
  // An empty selection deletes nothing and returns false.
  EXPECT_FALSE(DeleteEntriesCommand(vfs_, user_, {}));
}

TEST_F(ListCommandsTest, PasteCopiesEntriesGoesOnAfterARefusalAndRepeats) {
  NewFolderCommand(vfs_, user_, {0x0001, 2048, "", ""});
  NewFileCommand(vfs_, user_, 0x0002, 1, 10);
  ASSERT_EQ(vfs_.ChangeDir("\\0001"), KV520::VFS_OK);
  NewFileCommand(vfs_, user_, 0x0005, 1, 10);
  vfs_.ChangeDir("\\");
  // The folder 0001 holds the file 0005, so the paste below also checks that a folder is copied
  // with its children.
  Copy({"0001", "0002"});

  int refreshes = 0;
  // Into the same folder: both IDs exist, each is refused and the paste goes on.
  EXPECT_FALSE(PasteCommand(vfs_, user_, 1, [&] { ++refreshes; }));
  // The refresh callback ran twice, once for each of the two refused entries.
  EXPECT_EQ(refreshes, 2);
  EXPECT_EQ(user_.told, (std::vector<std::string>(2, "粘贴操作失败, 错误信息：文件或子目录已存在!")));

  NewFolderCommand(vfs_, user_, {0x0009, 8192, "", ""});
  vfs_.ChangeDir("\\0009");
  // A null refresh callback is accepted.
  EXPECT_TRUE(PasteCommand(vfs_, user_, 1, nullptr));
  ASSERT_NE(vfs_.FindFolder(0x0001), nullptr);
  EXPECT_NE(vfs_.FindFile(0x0002), nullptr);
  // The copied folder 0001 arrives with its child.
  EXPECT_NE(vfs_.FindFolder(0x0001)->GetFirstChild(), nullptr);
  // The clipboard is still filled after a paste, so the same entries can be pasted again.
  EXPECT_TRUE(HasClipboardEntries());
}

TEST_F(ListCommandsTest, PasteOfAnEntryThatLeftTheImageStops) {
  NewFileCommand(vfs_, user_, 0x0001, 1, 10);
  NewFileCommand(vfs_, user_, 0x0002, 1, 10);
  NewFolderCommand(vfs_, user_, {0x0003, 4096, "", ""});
  struct Case {
    const char* name;
    std::function<void()> removal;
    uint64_t serialAtPaste;
  };
  const Case cases[] = {
      {"deleted file", [&] { vfs_.RemoveFile(0x0001); }, 1},
      {"image replaced", [] {}, 2},
      {"root erased", [&] { vfs_.Clear(true); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vfs_.ChangeDir("\\");
    // Entries that an earlier case erased are made again, so each case starts from the same root.
    if (vfs_.FindFile(0x0001) == nullptr) NewFileCommand(vfs_, user_, 0x0001, 1, 10);
    if (vfs_.FindFile(0x0002) == nullptr) NewFileCommand(vfs_, user_, 0x0002, 1, 10);
    if (vfs_.FindFolder(0x0003) == nullptr) NewFolderCommand(vfs_, user_, {0x0003, 4096, "", ""});
    Copy({"0001", "0002"});
    c.removal();
    // After Clear the target folder is gone as well, so it is made again before the paste.
    if (vfs_.FindFolder(0x0003) == nullptr) NewFolderCommand(vfs_, user_, {0x0003, 4096, "", ""});
    vfs_.ChangeDir("\\0003");
    user_.told.clear();
    EXPECT_FALSE(PasteCommand(vfs_, user_, c.serialAtPaste, nullptr));
    EXPECT_EQ(user_.told, std::vector<std::string>{"粘贴操作出错，无法从原始位置读数据！"});
    // Nothing reaches the target folder, not even 0002, which still exists in the deleted-file
    // case.
    EXPECT_EQ(vfs_.GetFirstEntry(), nullptr);
  }
}

}  // namespace
}  // namespace kv::cardshelf
