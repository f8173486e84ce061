// The file download page's logic against the emulated token: pieces, sizes, types and the
// overwrite rules.
#include <gtest/gtest.h>

#include "pages_token.h"
#include "tokenforge/pages/down_file_logic.h"

namespace kv::tokenforge::testing {
namespace {

// Download builds a DownFileLogic on the emulated device with the given prompt, or the fixture's
// Prompt() when none is given. It records every progress callback as a (position, range) pair in
// bar_.
class DownFile : public PagesToken {
 protected:
  ActionResult Download(DownFileFields& fields, DevPinPrompt prompt = {}) {
    DownFileLogic logic(device_.Api(), prompt ? prompt : Prompt());
    return logic.Download(fields, [this](int position, int range) { bar_.push_back({position, range}); });
  }
  // Writes content to a PC file named input.bin; by default type index 2 and ID "0101".
  DownFileFields Fields(const Bytes& content, uint32_t size, int typeIndex = 2, const char* id = "0101") {
    DownFileFields fields;
    fields.pcPath = PcFile("input.bin", content).string();
    fields.idText = id;
    fields.size = size;
    fields.typeIndex = typeIndex;
    return fields;
  }
  std::vector<std::pair<int, int>> bar_;
};

// Byte i is i * 7 + 1 cut to eight bits: 1, 8, 15, and so on. Misplaced or missing bytes therefore
// change the comparison.
Bytes Counting(size_t n) {
  Bytes bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  return bytes;
}

// 3000 bytes make two 1024-byte pieces and 952 left over. An exact multiple such as 2048 adds no
// empty piece, and 0 gives no pieces at all.
TEST(DownloadPieces, AreWholeKilobytesAndTheRest) {
  EXPECT_EQ(DownloadPieces(0), std::vector<uint32_t>{});
  EXPECT_EQ(DownloadPieces(100), std::vector<uint32_t>{100});
  EXPECT_EQ(DownloadPieces(3000), (std::vector<uint32_t>{1024, 1024, 952}));
  EXPECT_EQ(DownloadPieces(2048), (std::vector<uint32_t>{1024, 1024}));
}

// The 10 bytes are padded with zeros to the 100 bytes asked for and written in one piece. Type
// index 2 stores FILE_TYPE_DATA. The call list fixes the order from enumeration to close.
TEST_F(DownFile, ASmallFileWithALargerSizeIsPaddedWithZerosInOnePiece) {
  DownFileFields fields = Fields(Counting(10), 100);
  const ActionResult result = Download(fields);
  EXPECT_TRUE(result.succeeded) << result.message;
  EXPECT_EQ(result.message, "下载文件结束");
  EXPECT_EQ(device_.Pieces(), std::vector<uint32_t>{100});
  Bytes expected = Counting(10);
  expected.resize(100, 0);
  EXPECT_EQ(Stored("\\", 0x0101).data, expected);
  EXPECT_EQ(Stored("\\", 0x0101).type, FILE_TYPE_DATA);
  EXPECT_EQ(device_.Calls(), (std::vector<std::string>{"KVEnum", "KVEnum", "KVOpen", "KVChangeDir", "KVVerifyPin",
                                                        "KVCreateFile", "KVWriteFile", "KVClose"}));
  // The fields return to their initial values and the bar to 0.
  EXPECT_EQ(fields.pcPath, "");
  EXPECT_EQ(fields.idText, "0001");
  EXPECT_EQ(fields.size, 0u);
  EXPECT_EQ(fields.typeIndex, 0);
  EXPECT_EQ(fields.tokenPath, "\\");
  // The bar starts at 0 of one piece, reaches 1 of 1 after the piece, and ends with (0, -1).
  EXPECT_EQ(bar_, (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}, {0, -1}}));
}

// Type index 0 stores FILE_TYPE_EXE and index 4 FILE_TYPE_RSA_PRIVATE. A size of 5 from a
// 3000-byte file stores just its first five bytes.
TEST_F(DownFile, ALargerFileGoesInThreePiecesAndASmallerSizeCutsIt) {
  DownFileFields fields = Fields(Counting(3000), 3000, 0, "0102");
  ASSERT_TRUE(Download(fields).succeeded);
  EXPECT_EQ(device_.Pieces(), (std::vector<uint32_t>{1024, 1024, 952}));
  EXPECT_EQ(bar_.front(), (std::pair<int, int>{0, 3}));
  EXPECT_EQ(Stored("\\", 0x0102).data, Counting(3000));
  EXPECT_EQ(Stored("\\", 0x0102).type, FILE_TYPE_EXE);

  fields = Fields(Counting(3000), 5, 4, "0103");  // RSA private key type, only 5 bytes
  ASSERT_TRUE(Download(fields).succeeded);
  EXPECT_EQ(Stored("\\", 0x0103).data, Bytes(Counting(5)));
  EXPECT_EQ(Stored("\\", 0x0103).type, FILE_TYPE_RSA_PRIVATE);
}

// ProposedSize holds a 70000-byte file at 65535, and so does a size typed beyond that. The
// emulated token cannot create such a file, so no piece is written and the token is closed once.
TEST_F(DownFile, AFileLongerThan65535BytesIsCut) {
  DownFileFields fields = Fields(Counting(70000), ProposedSize(PcFile("big.bin", Counting(70000)).string()));
  EXPECT_EQ(fields.size, 65535u);
  fields.size = 70000;  // a size beyond the field's range is held at 65535
  const ActionResult result = Download(fields);
  // The token's space (61988 bytes) cannot take it: the create fails and is reported.
  EXPECT_FALSE(result.succeeded);
  EXPECT_EQ(device_.Pieces(), std::vector<uint32_t>{});
  EXPECT_EQ(device_.Count("KVClose"), 1);
}

struct OverwriteCase {
  const char* name;
  bool overwrite;
  uint32_t newSize;
  int newTypeIndex;
  // Either the refusal message, the operation of a device failure, or empty when the file is
  // written over.
  const char* shown;  // the refusal, the failed operation, or empty: written over
};

// A 100-byte file of 0xEE with type index 2 is stored first. With the flag clear, the outcome is a
// device failure of the download operation. A larger new size or a different type is refused with
// a message before any write. A new file of the same or a smaller size and the same type replaces
// only its own bytes: with 60, bytes 0 to 59 come from Counting and 60 to 99 stay 0xEE. The first
// content is then restored so the next case starts alike.
TEST_F(DownFile, OverwriteRulesCompareTheExistingSizeAndType) {
  const OverwriteCase cases[] = {
      {"flag clear", false, 50, 2, "下载文件"},
      {"existing is smaller", true, 150, 2, "下载文件出错：文件已存在并且比将要下载的文件小！"},
      {"type differs", true, 50, 0, "下载文件出错：文件类型不匹配！"},
      {"same size and type", true, 100, 2, ""},
      {"smaller size, same type", true, 60, 2, ""},
  };
  DownFileFields first = Fields(Bytes(100, 0xEE), 100);
  ASSERT_TRUE(Download(first).succeeded);
  for (const OverwriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    device_.Clear();
    DownFileFields fields = Fields(Counting(c.newSize), c.newSize, c.newTypeIndex);
    fields.overwrite = c.overwrite;
    const ActionResult result = Download(fields);
    EXPECT_EQ(device_.Count("KVClose"), 1);  // every refusal closes the token
    if (std::string(c.shown).empty()) {
      EXPECT_TRUE(result.succeeded) << result.message;
      // A single KVControl call reads the existing file's information.
      EXPECT_EQ(device_.Count("KVControl"), 1);
      Bytes expected = Bytes(100, 0xEE);
      std::copy_n(Counting(c.newSize).begin(), c.newSize, expected.begin());
      EXPECT_EQ(Stored("\\", 0x0101).data, expected);
      first = Fields(Bytes(100, 0xEE), 100);
      first.overwrite = true;
      ASSERT_TRUE(Download(first).succeeded);  // back to the first content
    } else {
      EXPECT_FALSE(result.succeeded);
      // A device failure is compared by its operation, any other refusal by its message.
      EXPECT_EQ(result.failure ? result.failure->operation : result.message, c.shown);
      EXPECT_EQ(device_.Count("KVWriteFile"), 0);
      EXPECT_EQ(Stored("\\", 0x0101).data, Bytes(100, 0xEE));
    }
  }
}

// With the file information read failing, the download stops with that read's error and does not
// assume anything about the existing file. Nothing is written, and the token is still closed.
TEST_F(DownFile, AFailedFileInformationReadIsReportedNotGuessed) {
  DownFileFields first = Fields(Bytes(100, 0xEE), 100);
  ASSERT_TRUE(Download(first).succeeded);
  device_.Api().Control = [](KVContext*, uint32_t, const uint8_t*, uint32_t, uint8_t*, uint32_t, uint32_t*) {
    return static_cast<uint32_t>(KV_E_COMM_ERROR);
  };
  device_.Clear();
  DownFileFields fields = Fields(Counting(10), 10);
  fields.overwrite = true;
  const ActionResult result = Download(fields);
  EXPECT_FALSE(result.succeeded);
  EXPECT_EQ(result.failure, (DeviceFailure{"下载文件", KV_E_COMM_ERROR}));
  EXPECT_EQ(device_.Count("KVWriteFile"), 0);
  EXPECT_EQ(device_.Count("KVClose"), 1);
}

// A bad path ("\\00/1" or empty), the ID "3F00" or a three-character ID are each refused before
// any device call. A missing PC path or file is refused before the token is opened.
TEST_F(DownFile, ChecksComeBeforeTheTokenIsTouched) {
  struct Case {
    const char* path;
    const char* id;
    const char* message;
  } cases[] = {
      {"\\00/1", "0101", "非法文件路径!"},
      {"", "0101", "非法文件路径!"},
      {"\\", "3F00", "非法文件名!"},
      {"\\", "101", "非法文件名!"},
  };
  for (const Case& c : cases) {
    DownFileFields fields = Fields(Counting(10), 10);
    fields.tokenPath = c.path;
    fields.idText = c.id;
    EXPECT_EQ(Download(fields).message, c.message);
  }
  EXPECT_TRUE(device_.Calls().empty());

  DownFileFields noFile = Fields(Counting(10), 10);
  noFile.pcPath = "";
  EXPECT_EQ(Download(noFile).message, "请输入文件路径");
  noFile.pcPath = (daemon_.Folder() / "missing.bin").string();
  EXPECT_EQ(Download(noFile).message, "未找到 " + noFile.pcPath + "。");
  EXPECT_EQ(device_.Count("KVOpen"), 0);
}

// A cancelled developer PIN prompt is reported as KV_E_DEVPIN_NOT_CHECK, and an unknown type index
// (-1) as a message. A folder that does not exist is reported as KV_E_FILE_NOT_FOUND. In each case
// nothing is created, the token is closed once and the fields are kept.
TEST_F(DownFile, CancelledPromptAndUnknownTypeWriteNothingAndCloseTheToken) {
  DownFileFields fields = Fields(Counting(10), 10);
  const ActionResult cancelled = Download(fields, Prompt("", true));
  EXPECT_EQ(cancelled.failure, (DeviceFailure{"下载文件", KV_E_DEVPIN_NOT_CHECK}));
  EXPECT_EQ(device_.Count("KVCreateFile"), 0);
  EXPECT_EQ(device_.Count("KVClose"), 1);
  EXPECT_EQ(fields.idText, "0101");  // a failure keeps the fields

  device_.Clear();
  fields.typeIndex = -1;
  EXPECT_EQ(Download(fields).message, "未知文件类型！");
  EXPECT_EQ(device_.Count("KVCreateFile"), 0);
  EXPECT_EQ(device_.Count("KVClose"), 1);
  EXPECT_EQ(fields.idText, "0101");

  device_.Clear();
  fields.typeIndex = 2;
  fields.tokenPath = "\\1234";  // no such folder
  EXPECT_EQ(Download(fields).failure, (DeviceFailure{"下载文件", KV_E_FILE_NOT_FOUND}));
  EXPECT_EQ(device_.Count("KVClose"), 1);
}

// With the token daemon stopped, one enumeration finds no token and the download stops there with
// a message.
TEST_F(DownFile, NoTokenIsSaidSo) {
  daemon_.Stop();
  DownFileFields fields = Fields(Counting(10), 10);
  EXPECT_EQ(Download(fields).message, "未找到加密锁");
  EXPECT_EQ(device_.Calls(), std::vector<std::string>{"KVEnum"});
}

}  // namespace
}  // namespace kv::tokenforge::testing
