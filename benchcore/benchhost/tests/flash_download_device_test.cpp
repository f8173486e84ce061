// The flash download into emulated tokens: with two tokens served by kvtokend, RealCard
// picks the token that receives the image, a wrong developer PIN stops before the writer,
// and Esc stops the writer before the token is closed; with no token present, or one that
// cannot be opened, the download reports it, writes nothing and ends the script.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "emulator/testing/token_daemon.h"
#include "flash_program.h"
#include "kv520_32.h"
#include "platform/text_codec.h"
#include "platform/testing/temp_dir.h"
#include "full_capacity_image.h"
#include "session_runner.h"
#include "stored_token_image.h"
#include "vfs/card_type.h"

namespace {

using benchhost_test::SessionFolder;

using benchhost_test::Contents;
using kv::tokenforge::testing::TreeDifferences;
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

  std::unique_ptr<KV520::CKV520Vfs> Token(int n) const {
    return StoredTokenImage(daemon.StateDir() / ("token-" + std::to_string(n)));
  }
  std::unique_ptr<KV520::CKV520Vfs> Card() const {
    auto card = std::make_unique<KV520::CKV520Vfs>();
    EXPECT_EQ(card->Load(folder.CardPath().c_str()), KV520::VFS_OK);
    return card;
  }
  static std::vector<std::string> None() { return {}; }

  kv::emulator::testing::TokenDaemon daemon{2};
  SessionFolder folder;
  std::string hex = folder.PathOf("program.hex");
  std::string devPin = KV520::CardDefaultDevPin(0);
};

TEST_F(TwoTokens, RealCardTwoWritesTheImageIntoTheSecondTokenOnly) {
  const auto firstBefore = Token(0);
  ASSERT_NE(firstBefore->GetRoot(), nullptr);  // a fresh token has its root
  Configure(2, devPin);
  const auto result = folder.Run("download " + hex + "\n");
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find("progress: begin Loading...\nflash output: download virtual file system into device\n"),
            std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("progress: 100%\nflash output: Flash Write Done: 4352 bytes programmed.\n"
                               "progress: end\nflash program -> 0\n"),
            std::string::npos)
      << result.output;
  bool found = false;
  EXPECT_EQ(benchhost_test::ProgramFile(folder.CardPath(), "\\", 0x0001, found).size(), 4352u);
  EXPECT_EQ(TreeDifferences(*Card(), *Token(1)), None());
  EXPECT_EQ(TreeDifferences(*firstBefore, *Token(0)), None());
}

// RealCard naming a position beyond the tokens present: the download says so, writes no
// token, and the script ends there with status 1.
TEST_F(TwoTokens, APositionBeyondTheTokensWritesNoneAndEndsTheScript) {
  const auto before0 = Token(0), before1 = Token(1);
  Configure(5, devPin);
  const std::string settingsBefore = Contents(folder.SettingsPath());
  const auto result = folder.Run("download " + hex + "\necho never\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.output.find("flash output: download virtual file system into device\n"
                               "flash output: Can not find the device at position 5\nprogress: end\n"
                               "flash program -> 0\nerror: the flash download failed\n"),
            std::string::npos)
      << result.output;
  EXPECT_EQ(result.output.find("never"), std::string::npos) << result.output;
  EXPECT_EQ(TreeDifferences(*before0, *Token(0)), None());
  EXPECT_EQ(TreeDifferences(*before1, *Token(1)), None());
  EXPECT_EQ(Contents(folder.SettingsPath()), settingsBefore);
}

// Each attempt with a wrong PIN spends exactly one try (the token's answer counts them
// down) and the writer never starts: the token keeps its tree. The refusal is shown with
// its code and the device library's text for it, and ends the script with status 1.
TEST_F(TwoTokens, AWrongCardPasswordStopsBeforeTheWriter) {
  const auto before = Token(0);
  Configure(1, "wrong-pin");
  unsigned tries[2] = {};
  for (unsigned& left : tries) {
    const auto result = folder.Run("download " + hex + "\necho never\n");
    EXPECT_EQ(result.status, 1);
    const std::string line = "flash output: Verify develop pin error : 0xf0000c";
    const size_t at = result.output.find(line);
    ASSERT_NE(at, std::string::npos) << result.output;
    left = static_cast<unsigned>(std::stoul(result.output.substr(at + line.size(), 2), nullptr, 16));
    char text[128] = "";
    ASSERT_EQ(KVFormatErrorMessage(KV_E_INCORRECT_PIN + left, text, sizeof text), KV_S_SUCCESS);
    const std::string shown = kv::platform::GbkToUtf8(text);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(result.output.substr(at + line.size() + 2, shown.size() + 3), "  " + shown + "\n") << result.output;
    EXPECT_NE(result.output.find("flash program -> 0\nerror: the flash download failed\n"), std::string::npos)
        << result.output;
    EXPECT_EQ(result.output.find("Flash Write Done"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("never"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("wrong-pin"), std::string::npos) << "the PIN is never shown";
  }
  EXPECT_EQ(tries[1], tries[0] - 1);
  EXPECT_EQ(TreeDifferences(*before, *Token(0)), None());
}

// Esc at the first round of messages: the writer is stopped and waited for, the token is
// closed, and the next download starts a writer again and completes.
TEST_F(TwoTokens, EscStopsTheWriterAndTheNextDownloadCompletes) {
  Configure(1, devPin);
  const auto result = folder.Run("download " + hex + " esc 1\ndownload " + hex + "\n");
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find("key: Esc\nflash output: Download virtual file system into device is terminated!\n"
                               "progress: end\nflash program -> 0\n"),
            std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("flash output: Flash Write Done: 4352 bytes programmed.\nprogress: end\n"),
            std::string::npos)
      << result.output;
  EXPECT_EQ(TreeDifferences(*Card(), *Token(0)), None());
}

// A download into token 1 that fails before the writer starts: its lines, from the one
// that starts the download to the end of the progress bar.
class DownloadFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.WriteSettingsFile("RealCard=1\nCardPassword=" + std::string(KV520::CardDefaultDevPin(0)) + "\n");
    benchhost_test::WriteHexFile(hex, benchhost_test::TwoPartProgram());
  }
  std::string FailureLines() const {
    const auto result = folder.Run("download " + hex + "\n");
    EXPECT_EQ(result.status, 1) << result.output;
    const size_t from = result.output.find("flash output: download virtual file system into device\n");
    EXPECT_NE(from, std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("Flash Write Done"), std::string::npos) << result.output;
    return from == std::string::npos ? result.output : result.output.substr(from);
  }
  SessionFolder folder;
  std::string hex = folder.PathOf("program.hex");
};

TEST_F(DownloadFailure, NoTokenPresentIsReported) {
  kv::platform::testing::TempDir noTokens("benchhost-no-tokens-");
  kv::platform::testing::ScopedEnv runtime("KV520_RUNTIME_DIR", noTokens.Path().string());
  EXPECT_EQ(FailureLines(),
            "flash output: download virtual file system into device\n"
            "flash output: Can not found any device!\n"
            "progress: end\n"
            "flash program -> 0\n"
            "error: the flash download failed\n");
}

// The token answers its first information query (part of every open) with 6F 00: the open
// fails with that status word, and nothing is written into the token.
TEST_F(DownloadFailure, ATokenThatCannotBeOpenedIsReportedWithItsCode) {
  kv::emulator::testing::TokenDaemon daemon(kv::emulator::testing::TokenDaemon::Options{1, true, {"--fail-command", "ca:1:6f00"}});
  const auto before = StoredTokenImage(daemon.StateDir() / "token-0");
  EXPECT_EQ(FailureLines(),
            "flash output: download virtual file system into device\n"
            "flash output: Open device with error code : 0x00006f00\n"
            "progress: end\n"
            "flash program -> 0\n"
            "error: the flash download failed\n");
  EXPECT_EQ(TreeDifferences(*before, *StoredTokenImage(daemon.StateDir() / "token-0")), std::vector<std::string>{});
}

}  // namespace
