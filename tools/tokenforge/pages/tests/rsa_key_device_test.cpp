// The RSA key page's logic against the emulated token: generation for each size, the saved
// files, the existence checks and the free-ID rule.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "pages_token.h"
#include "platform/testing/file_mode_trace.h"
#include "tokenforge/pages/rsa_key_logic.h"

namespace kv::tokenforge::testing {
namespace {

// Logic builds the page logic on the recording table with the fixture's default prompt. Mode
// returns only the permission bits; because stat's result is not checked, a missing path yields 0.
class RsaKey : public PagesToken {
 protected:
  RsaKeyLogic Logic() { return RsaKeyLogic(device_.Api(), Prompt()); }
  static unsigned Mode(const std::filesystem::path& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_mode & 0777;
  }
};

// The defaults create key files 0001 and 0002 in the root at 1024 bits and ask for no file on the
// computer. In the expected sequence, the two KVControl calls before KVGenRsaKey are the per-ID
// checks: replacing Control stops generation in a later test.
TEST_F(RsaKey, TheInitialValuesMakeA1024BitPairInTheRootAndSaveNothing) {
  RsaKeyLogic logic = Logic();
  const ActionResult result = logic.Create();
  ASSERT_TRUE(result.succeeded) << result.message;
  EXPECT_EQ(result.message, "创建密钥对成功");
  EXPECT_EQ(Stored("\\", 0x0001).type, FILE_TYPE_RSA_PUBLIC);
  EXPECT_EQ(Stored("\\", 0x0002).type, FILE_TYPE_RSA_PRIVATE);
  EXPECT_EQ(Stored("\\", 0x0001).data.size(), 140u);
  EXPECT_EQ(device_.Calls(), (std::vector<std::string>{"KVEnum", "KVEnum", "KVOpen", "KVChangeDir", "KVVerifyPin",
                                                        "KVControl", "KVControl", "KVGenRsaKey", "KVClose"}));
}

// Each size saves its two key files. The private key replaces an older file that others
// may read, and at no moment (no write, not the rename) is it in a file others may read;
// afterwards it is its owner's alone.
TEST_F(RsaKey, EachSizeSavesItsKeyFilesPrivateOneOwnerOnlyAtEveryMoment) {
  // sizeIndex is a position in the page's size list, not an order of bits: index 2 is 512, 0 is
  // 1024 and 1 is 2048. Each case uses its own IDs so that its files are free in the root.
  struct Case {
    int sizeIndex;
    uint32_t bits;
    size_t publicBytes, privateBytes;
    const char* publicId;
    const char* privateId;
  } cases[] = {{2, 512, 76, 180, "0011", "0012"}, {0, 1024, 140, 340, "0021", "0022"}, {1, 2048, 268, 660, "0031", "0032"}};
  const std::filesystem::path privateFolder = daemon_.Folder() / "private";
  // A separate folder lets the trace watch only the private key's save.
  std::filesystem::create_directory(privateFolder);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    RsaKeyLogic logic = Logic();
    RsaKeyFields& f = logic.Fields();
    f.sizeIndex = c.sizeIndex;
    f.exponentIndex = 1;  // 17
    f.publicId = c.publicId;
    f.privateId = c.privateId;
    f.publicPcPath = (daemon_.Folder() / (std::to_string(c.bits) + ".pub")).string();
    f.privatePcPath = (privateFolder / (std::to_string(c.bits) + ".pri")).string();
    std::ofstream(f.privatePcPath) << "old";
    // An existing file readable by others, mode 0644, is what the private key has to replace.
    std::filesystem::permissions(f.privatePcPath, std::filesystem::perms(0644), std::filesystem::perm_options::replace);
    std::vector<platform::testing::FileModeTrace::Step> steps;
    {
      platform::testing::FileModeTrace trace(privateFolder);
      const ActionResult result = logic.Create();
      ASSERT_TRUE(result.succeeded) << result.message;
      steps = trace.Steps();
    }
    // The key takes its place last; only the save's claim goes after it.
    using Kind = platform::testing::FileModeTrace::Step::Kind;
    while (!steps.empty() && steps.back().kind == Kind::Unlink && steps.back().file.ends_with(".lck")) steps.pop_back();
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back().kind, Kind::Rename);
    // Masking with 077 checks the group and other bits of every recorded step, each write and the
    // rename alike.
    for (const auto& step : steps) EXPECT_EQ(step.mode & 077, 0u) << step.file << " holds the key readable by others";

    const Bytes publicFile = ReadPcFile(f.publicPcPath);
    const Bytes privateFile = ReadPcFile(f.privatePcPath);
    EXPECT_EQ(publicFile.size(), c.publicBytes);
    EXPECT_EQ(privateFile.size(), c.privateBytes);
    EXPECT_EQ(Mode(f.privatePcPath), 0600u);
    // The saved files are the token's key files.
    EXPECT_EQ(publicFile, Stored("\\", static_cast<uint16_t>(std::stoi(c.publicId, nullptr, 16))).data);
    EXPECT_EQ(privateFile, Stored("\\", static_cast<uint16_t>(std::stoi(c.privateId, nullptr, 16))).data);
  }
}

// The first Create leaves 0001 and 0002 in the root. The second stops at the first taken ID, the
// public one, without generating, and still closes the token once.
TEST_F(RsaKey, AnExistingFileStopsBeforeGeneration) {
  ASSERT_TRUE(Logic().Create().succeeded);
  device_.Clear();
  RsaKeyLogic again = Logic();
  EXPECT_EQ(again.Create().message, "文件:\\0001已存在");
  EXPECT_EQ(device_.Count("KVGenRsaKey"), 0);
  EXPECT_EQ(device_.Count("KVClose"), 1);

  RsaKeyLogic privateOnly = Logic();
  privateOnly.Fields().publicId = "0003";
  // With a free public ID, the taken private ID is the one reported.
  EXPECT_EQ(privateOnly.Create().message, "文件:\\0002已存在");
  // The directory and the ID are joined by a single backslash whether or not the directory already
  // ends with one.
  EXPECT_EQ(ExistingKeyFileText("\\1234", "0001"), "文件:\\1234\\0001已存在");
  EXPECT_EQ(ExistingKeyFileText("\\1234\\", "0001"), "文件:\\1234\\0001已存在");
}

TEST_F(RsaKey, OnlyAMissingFileCountsAsFree) {
  // Control now answers access denied for every code. Only a missing file counts as free, so the
  // check fails under the page's operation name and nothing is generated. This replacement is not
  // recorded in Calls.
  device_.Api().Control = [](KVContext*, uint32_t, const uint8_t*, uint32_t, uint8_t*, uint32_t, uint32_t*) {
    return static_cast<uint32_t>(KV_E_ACCESS_DENIED);
  };
  RsaKeyLogic logic = Logic();
  EXPECT_EQ(logic.Create().failure, (DeviceFailure{"创建RSA密钥对", KV_E_ACCESS_DENIED}));
  EXPECT_EQ(device_.Count("KVGenRsaKey"), 0);
  EXPECT_EQ(device_.Count("KVClose"), 1);
}

// The order in which refusals appear shows the order of the checks. A bad private ID is reported
// while the public one is valid, a bad public ID wins over a bad private one, and an empty token
// path wins over both. None of them reaches the device.
TEST_F(RsaKey, IdChecksComeBeforeAnyDeviceCall) {
  RsaKeyLogic logic = Logic();
  logic.Fields().privateId = "002";
  EXPECT_EQ(logic.Create().message, "非法私钥ID!");
  logic.Fields().publicId = "3F01";
  EXPECT_EQ(logic.Create().message, "非法公钥ID!");
  logic.Fields().tokenPath = "";
  EXPECT_EQ(logic.Create().message, "非法文件路径!");
  EXPECT_TRUE(device_.Calls().empty());
}

TEST_F(RsaKey, AFailedSaveAfterGenerationSaysSoAndACancelledPromptGeneratesNothing) {
  RsaKeyLogic logic = Logic();
  logic.Fields().privatePcPath = (daemon_.Folder() / "no-such-folder" / "key.pri").string();
  const ActionResult result = logic.Create();
  EXPECT_FALSE(result.succeeded);
  EXPECT_NE(result.message.find("未找到 " + logic.Fields().privatePcPath), std::string::npos) << result.message;
  EXPECT_NE(result.message.find("密钥对已在加密锁上生成"), std::string::npos);
  // The save failed after generation, so the private key file is still on the token.
  EXPECT_EQ(Stored("\\", 0x0002).type, FILE_TYPE_RSA_PRIVATE);

  // A key file whose name is a link another user put in a folder others may write in: not
  // followed, and the message says why.
  if (::geteuid() == 0) {
    const std::filesystem::path open = daemon_.Folder() / "open", link = open / "key.pub";
    std::filesystem::create_directory(open);
    // perms::all gives the folder mode 0777, making it writable by others.
    std::filesystem::permissions(open, std::filesystem::perms::all);
    std::filesystem::create_symlink(daemon_.Folder() / "elsewhere.pub", link);
    ASSERT_EQ(::lchown(link.c_str(), 1501, 1501), 0);
    RsaKeyLogic planted = Logic();
    // 0001 and 0002 already exist from the first part, so fresh IDs are needed to get as far as
    // the save.
    planted.Fields().publicId = "0007";
    planted.Fields().privateId = "0008";
    planted.Fields().publicPcPath = link.string();
    const ActionResult refused = planted.Create();
    EXPECT_FALSE(refused.succeeded);
    EXPECT_NE(refused.message.find("拒绝访问 " + link.string() + "。\ncannot open " + link.string() + " for writing: " +
                                   link.string() + " is a link of another user in a folder that others may write in"),
              std::string::npos)
        << refused.message;
    // The link's target must not have been created, which proves the link was not followed.
    EXPECT_FALSE(std::filesystem::exists(daemon_.Folder() / "elsewhere.pub"));
  }

  RsaKeyLogic cancelled(device_.Api(), Prompt("", true));
  cancelled.Fields().publicId = "0005";
  cancelled.Fields().privateId = "0006";
  // Cancelling the prompt ends with the developer-PIN-not-checked code, and no file 0005 exists
  // afterwards; Stored reports a missing file with type -1.
  EXPECT_EQ(cancelled.Create().failure, (DeviceFailure{"创建RSA密钥对", KV_E_DEVPIN_NOT_CHECK}));
  EXPECT_EQ(Stored("\\", 0x0005).type, -1);
}

}  // namespace
}  // namespace kv::tokenforge::testing
