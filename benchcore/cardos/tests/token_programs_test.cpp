// SDCC-built token programs that use the token-side SDK, run on the simulator with the
// card OS and a recording host until they call _exit.
#include <gtest/gtest.h>

#include <string>

#include "platform/testing/temp_dir.h"
#include "token_run.h"

namespace {

using namespace KV520;
using cardos_test::Bytes;
using cardos_test::TokenRun;

TEST(TokenPrograms, KeepsItsInputInAFileAndAnswersWithIt) {
  kv::platform::testing::TempDir dir;
  TokenRun t("token_roundtrip");
  t.host.savePath = dir.Path() / "card.kvfs";
  const Bytes input = {'h', 'e', 'l', 'l', 'o', ' ', 't', 'o', 'k', 'e', 'n'};
  ASSERT_EQ(t.os.WriteInputBlock(input), VFS_OK);
  t.host.answer.bytes[0] = 0xE1;
  t.host.answer.bytes[1] = 0xE2;
  t.host.answer.bytes[2] = 0xE3;
  t.host.answer.bytes[3] = 0xE4;
  t.host.answer.bytes[4] = 0xE5;  // not asked for

  const CardProgramRun run = t.Run();
  ASSERT_TRUE(run.exited) << "no _exit after " << run.instructions << " instructions";
  EXPECT_EQ(t.host.stops, 1);
  EXPECT_EQ(t.host.saves, 1);
  EXPECT_TRUE(t.host.lines.empty()) << t.host.lines.front();
  EXPECT_EQ(t.host.inputRequests, std::vector<uint32_t>{4});

  Bytes file(32, 0);
  std::copy(input.begin(), input.end(), file.begin());
  std::copy(t.host.answer.bytes.begin(), t.host.answer.bytes.begin() + 4, file.begin() + 28);
  // create, handle 0 (a new file takes the first free slot), get_input, write, write, close,
  // open, handle 2 (an open takes the last free slot), read, get_file_info, type, size, close
  Bytes response = {0, 0, 0, 0, 0, 0, 0, 2, 0, 0, FILE_TYPE_DATA, 0x00, 0x20, 0, 0, 0};
  response.insert(response.end(), file.begin(), file.end());
  ASSERT_EQ(t.host.responses.size(), 1u);
  EXPECT_EQ(t.host.responses[0], response);

  // The saved image holds the new file in the program's folder, the rest unchanged.
  CKV520Vfs saved;
  ASSERT_EQ(saved.Load(t.host.savePath.c_str()), VFS_OK);
  ASSERT_EQ(saved.ChangeDir("\\1000"), VFS_OK);
  EXPECT_EQ(cardos_test::FileBytes(saved, 0x0010), file);
  EXPECT_EQ(saved.FindFile(0x0010)->GetType(), FILE_TYPE_DATA);
  EXPECT_EQ(cardos_test::FileBytes(saved, 0x0001), cardos_test::FileBytes(t.card, 0x0001));
  ASSERT_EQ(saved.ChangeDir("\\"), VFS_OK);
  EXPECT_EQ(saved.FindFile(0x0010), nullptr);

  // Run again on the saved card: the file exists now and is opened, not created.
  TokenRun again("token_roundtrip");
  ASSERT_EQ(again.card.Load(t.host.savePath.c_str()), VFS_OK);
  ASSERT_EQ(again.card.ChangeDir("\\1000"), VFS_OK);
  ASSERT_EQ(again.os.WriteInputBlock(Bytes{'x'}), VFS_OK);
  ASSERT_TRUE(again.Run().exited);
  ASSERT_EQ(again.host.responses.size(), 1u);
  EXPECT_EQ(again.host.responses[0][1], 2);  // opened into the last free slot
  EXPECT_EQ(again.host.responses[0][16], 'x');
  EXPECT_EQ(again.host.responses[0][17], 'e');  // the rest of the earlier contents stays
}

TEST(TokenPrograms, EveryPointerKindReachesItsMemory) {
  TokenRun t("pointer_kinds");
  ASSERT_TRUE(t.Run().exited);
  const uint8_t* results = t.machine->XDATA.data() + 0x0400;
  EXPECT_EQ(Bytes(results, results + 10), (Bytes{0, 3, 0, 3, 0, 0, 3, 0, 0, 0}));
  EXPECT_EQ(Bytes(results + 10, results + 18), (Bytes{0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B}));
  // DATA F0 is register B, which later calls load again; F1-FE kept what the read put there.
  EXPECT_EQ(Bytes(t.machine->DATA.begin() + 0xF1, t.machine->DATA.begin() + 0x100),
            (Bytes{0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0}));
  EXPECT_EQ(Bytes(t.machine->XDATA.begin() + 0xFFF0, t.machine->XDATA.end()),
            (Bytes{0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0}));
  const Bytes file = cardos_test::FileBytes(t.card, 0x0001);
  EXPECT_EQ(Bytes(file.begin() + 12, file.end()), (Bytes{0xC0, 0xDE, 0xCA, 0xFE}));
  const std::string line = cardos_test::ErrorLine("_read/_write", "无效的地址");
  EXPECT_EQ(t.host.lines, std::vector<std::string>(3, line));
}

}  // namespace
