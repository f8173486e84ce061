// Saves of content read from a file land in that file only: a file another user put at its
// name since it was read, before or during the save, never receives it; a name left free
// gets the file anew.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/atomic_file.h"
#include "platform/testing/other_users.h"
#include "platform/testing/temp_dir.h"
#include "platform/unique_fd.h"
#include "platform/user_accounts.h"

namespace {

using kv::platform::AtomicWriteResult;
using kv::platform::FileIdentity;
using kv::platform::SavedContent;
using kv::platform::SaveFile;
using kv::platform::SaveOptions;
using kv::platform::UserText;
using kv::platform::testing::kColleague;
using kv::platform::testing::kShared;
using kv::platform::testing::kVictim;

std::string Read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::optional<FileIdentity> IdentityOfFile(const std::filesystem::path& p) {
  const kv::platform::UniqueFd fd(::open(p.c_str(), O_RDONLY | O_CLOEXEC));
  return fd ? kv::platform::IdentityOf(fd.Get()) : std::nullopt;
}

SaveOptions SecretBackInto(const std::optional<FileIdentity>& readFrom) {
  SaveOptions options;
  options.content = SavedContent::Secret;
  options.newFileMode = 0600;
  options.readFrom = readFrom;
  return options;
}

// A file of `owner` in the group folder, with the shared group.
void MakeFile(const std::filesystem::path& p, const std::string& content, uid_t owner, mode_t mode) {
  std::ofstream(p, std::ios::binary) << content;
  ASSERT_EQ(::chown(p.c_str(), owner, kShared), 0);
  ASSERT_EQ(::chmod(p.c_str(), mode), 0);
}

class SaveBack : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kv::platform::testing::IsRoot()) GTEST_SKIP() << kv::platform::testing::kRootNeeded;
    shared_ = kv::platform::testing::MakeGroupFolder(temp_.Path(), "shared");
    mine_ = shared_ / "priv.kvfs";
    MakeFile(mine_, "victim: old", kVictim, 0600);
    read_ = IdentityOfFile(mine_);
    ASSERT_TRUE(read_);
  }

  kv::platform::testing::TempDir temp_;
  std::filesystem::path shared_, mine_;
  std::optional<FileIdentity> read_;
};

// The victim read priv.kvfs (0600); the colleague renamed it away and put a 0660 file of
// theirs at the name. The victim's save back is refused and says so; both files keep their
// content. Where nothing is at the name, the save makes the victim's file anew.
TEST_F(SaveBack, AFileSwappedInSinceTheReadIsRefusedAndAFreeNameIsMadeAnew) {
  const std::filesystem::path away = shared_ / "moved.kvfs";
  ASSERT_EQ(kv::platform::testing::AsColleague([&] {
              if (::rename(mine_.c_str(), away.c_str()) != 0) return 1;
              const int fd = ::open(mine_.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0660);
              return fd >= 0 && ::fchmod(fd, 0660) == 0 && ::write(fd, "colleague's", 11) == 11 && ::close(fd) == 0
                         ? 0
                         : 2;
            }),
            0);
  const int refused = kv::platform::testing::AsVictim([&] {
    const AtomicWriteResult result = SaveFile(mine_, "victim: PINs", SecretBackInto(read_));
    const std::string message = result.Message(mine_);
    std::fprintf(stderr, "%s\n", message.c_str());
    return !result && result.error == ESTALE &&
                   message == "cannot open " + mine_.string() +
                                  " for writing: it is no longer the file that was read: another file, of " +
                                  UserText(kColleague) + ", has been put at its name since, so nothing was written"
               ? 0
               : 1;
  });
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(Read(mine_), "colleague's");
  EXPECT_EQ(Read(away), "victim: old");

  std::filesystem::remove(mine_);
  const int made = kv::platform::testing::AsVictim([&] {
    const AtomicWriteResult result = SaveFile(mine_, "victim: PINs", SecretBackInto(read_));
    return result && result.saved && kv::platform::SameFile(*result.saved, *IdentityOfFile(mine_)) ? 0 : 1;
  });
  EXPECT_EQ(made, 0);
  EXPECT_EQ(Read(mine_), "victim: PINs");
  struct stat info {};
  ASSERT_EQ(::stat(mine_.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, kVictim);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
}

// The colleague swaps the victim's file and a 0660 file of theirs back and forth while the
// victim saves back into the file it read, again and again, each save after the one
// before: a swap at any step before the file is opened (the walk, the look, the open) or
// after it never puts the victim's content into a file the colleague owns or the group may
// read. Each save lands in the victim's file or is refused.
TEST_F(SaveBack, NameSwapsAtAnyStepOfASecretSaveNeverGiveTheSecretToAnother) {
  const std::filesystem::path theirs = shared_ / "theirs.kvfs";
  MakeFile(theirs, "colleague's", kColleague, 0660);
  const pid_t swapper = ::fork();
  if (swapper == 0) {
    if (!kv::platform::testing::BecomeUser(kColleague, kColleague, {kColleague, kShared})) ::_exit(1);
    ::alarm(120);
    for (;;) ::renameat2(AT_FDCWD, mine_.c_str(), AT_FDCWD, theirs.c_str(), RENAME_EXCHANGE);
  }
  ASSERT_GT(swapper, 0);
  const int saves = kv::platform::testing::AsVictim([&] {
    std::optional<FileIdentity> readFrom = read_;
    int landed = 0;
    for (int i = 0; i < 400; ++i) {
      const AtomicWriteResult result = SaveFile(mine_, "victim: PINs " + std::to_string(i), SecretBackInto(readFrom));
      if (!result && result.error != ESTALE) {
        std::fprintf(stderr, "%s\n", result.Message(mine_).c_str());
        return 255;
      }
      if (result) {
        readFrom = result.saved;
        ++landed;
      }
    }
    return landed > 0 ? 0 : 254;
  });
  ::kill(swapper, SIGKILL);
  ::waitpid(swapper, nullptr, 0);
  EXPECT_EQ(saves, 0);
  int secrets = 0;
  for (const auto& entry : std::filesystem::directory_iterator(shared_)) {
    struct stat info {};
    ASSERT_EQ(::lstat(entry.path().c_str(), &info), 0);
    const std::string content = Read(entry.path());
    SCOPED_TRACE(entry.path().filename().string() + ": " + content);
    if (content.rfind("victim", 0) != 0) continue;
    ++secrets;
    EXPECT_EQ(info.st_uid, kVictim);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
  }
  EXPECT_GE(secrets, 1);
}

// The victim's own image (0600) in a folder of the colleague's that only the colleague may
// write in (0755): the save back cannot make its new content beside it, and says that the
// folder is the reason, not the file; the image is left as it is.
TEST(SaveBackMessages, AFolderThatIsNotWritableIsNamedAsTheReason) {
  if (!kv::platform::testing::IsRoot()) GTEST_SKIP() << kv::platform::testing::kRootNeeded;
  kv::platform::testing::TempDir temp;
  ASSERT_EQ(::chmod(temp.Path().c_str(), 0755), 0);
  const std::filesystem::path theirs = temp.Path() / "theirs", image = theirs / "card.kvfs";
  std::filesystem::create_directory(theirs);
  ASSERT_EQ(::chown(theirs.c_str(), kColleague, kColleague), 0);
  ASSERT_EQ(::chmod(theirs.c_str(), 0755), 0);
  MakeFile(image, "victim: old", kVictim, 0600);
  const std::optional<FileIdentity> read = IdentityOfFile(image);
  const int code = kv::platform::testing::AsVictim([&] {
    const AtomicWriteResult result = SaveFile(image, "victim: new", SecretBackInto(read));
    const std::string message = result.Message(image);
    std::fprintf(stderr, "%s\n", message.c_str());
    return message == "cannot open " + image.string() + " for writing: its folder " + theirs.string() +
                          " is not writable for this user (Permission denied), and a save of it makes its claim and "
                          "its new content there"
               ? 0
               : 1;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Read(image), "victim: old");
}

}  // namespace
