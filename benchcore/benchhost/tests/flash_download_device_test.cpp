// The flash download into emulated tokens: with two tokens served by kvtokend, RealCard
// picks the token that receives the image, a wrong developer PIN stops before the writer,
// and Esc stops the writer before the token is closed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "emulator/testing/token_daemon.h"
#include "flash_program.h"
#include "session_runner.h"
#include "stored_token_image.h"
#include "vfs/card_type.h"

namespace {

using benchhost_test::SessionFolder;
using benchhost_test::TreeListing;
using kv::tokenforge::testing::StoredTokenImage;

class TwoTokens : public ::testing::Test {
 protected:
  void SetUp() override {
    KV520::CKV520Vfs card(0);
    ASSERT_EQ(card.CreateFolder(0x2000, 0x400), KV520::VFS_OK);
    ASSERT_EQ(card.NewFile(0x0010, KV520::FILE_TYPE_DATA, 40), KV520::VFS_OK);
    ASSERT_EQ(card.Save(folder.CardPath().c_str()), KV520::VFS_OK);
    benchhost_test::WriteHexFile(hex, benchhost_test::TwoPartProgram());
  }

  void Configure(int realCard, const std::string& password) {
    folder.WriteSettingsFile("RealCard=" + std::to_string(realCard) + "\nCardPassword=" + password + "\n");
  }

  std::string Token(int n) const {
    return TreeListing(*StoredTokenImage(daemon.StateDir() / ("token-" + std::to_string(n))));
  }
  std::string Card() const {
    KV520::CKV520Vfs card;
    EXPECT_EQ(card.Load(folder.CardPath().c_str()), KV520::VFS_OK);
    return TreeListing(card);
  }

  kv::emulator::testing::TokenDaemon daemon{2};
  SessionFolder folder;
  std::string hex = folder.PathOf("program.hex");
  std::string devPin = KV520::CardDefaultDevPin(0);
};

TEST_F(TwoTokens, RealCardTwoWritesTheImageIntoTheSecondTokenOnly) {
  const std::string firstBefore = Token(0);
  Configure(2, devPin);
  const auto result = folder.Run("download " + hex + "\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.output.find("progress: begin Loading...\nflash output: download virtual file system into device\n"),
            std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("progress: 100%\nflash output: Flash Write Done: 4352 bytes programmed.\n"
                               "progress: end\nflash program -> 0\n"),
            std::string::npos)
      << result.output;
  EXPECT_NE(Card().find("\\0001 file type 0 size 4352"), std::string::npos) << Card();
  EXPECT_EQ(Token(1), Card());
  EXPECT_EQ(Token(0), firstBefore);
}

TEST_F(TwoTokens, APositionBeyondTheTokensWritesNone) {
  const std::string before0 = Token(0), before1 = Token(1);
  Configure(3, devPin);
  const auto result = folder.Run("download " + hex + "\n");
  EXPECT_NE(result.output.find("flash output: download virtual file system into device\n"
                               "flash output: Can not find the device at position 3\nprogress: end\n"),
            std::string::npos)
      << result.output;
  EXPECT_EQ(Token(0), before0);
  EXPECT_EQ(Token(1), before1);
}

// Each attempt with a wrong PIN spends exactly one try (the token's answer counts them
// down) and the writer never starts: the token keeps its tree.
TEST_F(TwoTokens, AWrongCardPasswordStopsBeforeTheWriter) {
  const std::string before = Token(0);
  Configure(1, "wrong-pin");
  unsigned tries[2] = {};
  for (unsigned& left : tries) {
    const auto result = folder.Run("download " + hex + "\n");
    const std::string line = "flash output: Verify develop pin error : 0xf0000c";
    const size_t at = result.output.find(line);
    ASSERT_NE(at, std::string::npos) << result.output;
    left = static_cast<unsigned>(std::stoul(result.output.substr(at + line.size(), 2), nullptr, 16));
    EXPECT_EQ(result.output.find("Flash Write Done"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("wrong-pin"), std::string::npos) << "the PIN is never shown";
  }
  EXPECT_EQ(tries[1], tries[0] - 1);
  EXPECT_EQ(Token(0), before);
}

// Esc at the first round of messages: the writer is stopped and waited for, the token is
// closed, and the next download starts a writer again and completes.
TEST_F(TwoTokens, EscStopsTheWriterAndTheNextDownloadCompletes) {
  Configure(1, devPin);
  const auto result = folder.Run("download " + hex + " esc 1\ndownload " + hex + "\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.output.find("key: Esc\nflash output: Download virtual file system into device is terminated!\n"
                               "progress: end\nflash program -> 0\n"),
            std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("flash output: Flash Write Done: 4352 bytes programmed.\nprogress: end\n"),
            std::string::npos)
      << result.output;
  EXPECT_EQ(Token(0), Card());
}

}  // namespace
