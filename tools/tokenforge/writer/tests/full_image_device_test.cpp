// A full-capacity image written into kvtokend and read back, and failures the token
// injects part-way, which stop the writer with their code.
#include <algorithm>

#include <gtest/gtest.h>

#include "full_capacity_image.h"
#include "token_under_test.h"

namespace {

using namespace kv::tokenforge;
using namespace kv::tokenforge::testing;

TEST(FullImageDownload, EveryEntryReadsBackEqual) {
  const auto image = FullCapacityImage();
  const KV520::CFolderStatistics figures = image->GetFolderStatistics(*image->GetRoot());
  ASSERT_EQ(figures.GetTotalSize(), 61988u);
  ASSERT_EQ(figures.GetFolderCount(), 10u);
  ASSERT_EQ(figures.GetFileCount(), 132u);

  TokenUnderTest token;
  const std::string path = token.Save(*image, "full.kvfs");
  token.SelectRootWithDevPin();
  const DownloadRun run = token.Download(path);

  ASSERT_EQ(run.exitCode, 0u);
  EXPECT_EQ(theDownloadTotal, 61988u);  // every directory's free space is 0
  EXPECT_EQ(theDownloadDone, theDownloadTotal);
  EXPECT_TRUE(std::is_sorted(run.percents.begin(), run.percents.end()));
  EXPECT_EQ(run.percents.back(), 100u);
  EXPECT_EQ(TreeDifferences(*image, *token.StoredImage()), std::vector<std::string>{});

  // The token agrees through its own commands: the root is full, a file has its size and type.
  ASSERT_EQ(KVChangeDir(token.Context(), "\\0D20\\0D21"), KV_S_SUCCESS);
  uint8_t free[4] = {1, 1, 1, 1};
  EXPECT_EQ(KVControl(token.Context(), KV_GET_DF_AVAILABLE_SPACE, nullptr, 0, free, 4, nullptr), KV_S_SUCCESS);
  EXPECT_EQ(free[0] | free[1] | free[2] | free[3], 0);
  ASSERT_EQ(KVChangeDir(token.Context(), "\\"), KV_S_SUCCESS);
  uint8_t info[5] = {};
  ASSERT_EQ(KVControl(token.Context(), KV_GET_EF_INFO, reinterpret_cast<const uint8_t*>("AB0C"), 4, info, 5, nullptr),
            KV_S_SUCCESS);
  EXPECT_EQ(info[2] | info[3] << 8, 1500);
  EXPECT_EQ(info[4], KV520::FILE_TYPE_DATA);
}

TEST(FullImageDownload, AFailureTheTokenAnswersPartWayStopsTheWriterWithItsCode) {
  const auto image = FullCapacityImage();
  const struct Case {
    const char* failure;  // --fail-command of kvtokend
    unsigned ins, occurrence, sw;
    uint32_t code;  // the device library's code of the status word
  } cases[] = {
      {"d6:40:65e0", 0xD6, 40, 0x65E0, KV_E_GENERAL_FILESYSTEM},  // the 40th write
      {"e1:70:6f00", 0xE1, 70, 0x6F00, 0x00006F00},               // a raw status word
      {"e0:4:6a84", 0xE0, 4, 0x6A84, KV_E_DF_SIZE},                // the third sub-directory
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failure);
    TokenUnderTest token({"--fail-command", c.failure});
    const std::string path = token.Save(*image, "full.kvfs");
    token.SelectRootWithDevPin();
    const size_t mark = token.CommandLog().size();

    const DownloadRun run = token.Download(path);
    EXPECT_EQ(run.exitCode, c.code);
    EXPECT_LT(run.percents.back(), 100u);

    // The failing command was the writer's last.
    const auto log = token.CommandLogSince(mark);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().ins, c.ins);
    EXPECT_EQ(log.back().sw, c.sw);
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [&](const LoggedCommand& l) { return l.ins == c.ins; }),
              static_cast<std::ptrdiff_t>(c.occurrence));

    // What was written stays: the root already carries the image's PINs.
    const auto stored = token.StoredImage();
    ASSERT_NE(stored->GetRoot(), nullptr);
    uint8_t expected[24], actual[24];
    image->GetRoot()->GetDevPin(expected);
    stored->GetRoot()->GetDevPin(actual);
    EXPECT_TRUE(std::equal(expected, expected + 24, actual));
    EXPECT_FALSE(TreeDifferences(*image, *stored).empty());
  }
}

}  // namespace
