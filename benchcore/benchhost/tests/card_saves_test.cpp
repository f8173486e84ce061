// What a session does when the disk or another user of the machine works against its
// virtual card: a name swapped with a FIFO at the start, a full disk at _exit with the
// commands on standard input, a colleague's link or a colleague's image grown far beyond
// any card in the card's place. Each ends the session with its reason and the exit status
// that says so; no start hangs and nothing else is written.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/other_users.h"
#include "platform/testing/planted_pipe.h"
#include "platform/testing/temp_dir.h"
#include "platform/user_accounts.h"
#include "session_runner.h"
#include "vfs/kv520_vfs.h"

namespace {

using benchhost_test::RunningSession;
using benchhost_test::RunOptions;
using benchhost_test::SessionFolder;
using benchhost_test::SessionUser;
using kv::platform::UserText;
using kv::platform::testing::kColleague;
using kv::platform::testing::kShared;
using kv::platform::testing::kVictim;

using benchhost_test::Contents;
using benchhost_test::kExitProgram;

// The card's name is swapped back and forth with a FIFO's while benchhost starts on it
// twenty times: the check of --card opens the name without waiting and judges what it
// opened, so each start ends (with the card, or refusing it) and none waits for a writer
// that never comes (a hang is killed after two minutes, status 137).
TEST(CardSaves, ACardSwappedWithAFifoNeverHangsTheStart) {
  SessionFolder folder;
  const std::string card = folder.CardPath(), fifo = folder.PathOf("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    while (!stop.load()) {
      ::renameat2(AT_FDCWD, card.c_str(), AT_FDCWD, fifo.c_str(), RENAME_EXCHANGE);
      std::this_thread::yield();
    }
  });
  for (int start = 0; start < 20; ++start) {
    const auto result = folder.Run("answer box cancel\necho done\n", {"--card", card, "--no-windows"});
    EXPECT_NE(result.status, 137) << "start " << start << " hung:\n" << result.output;
  }
  stop.store(true);
  swapper.join();
}

// A disk that fills (here a file-size limit of 1,024 bytes on the session) makes the
// program's _exit fail to save the card: whether the commands come from a script file or
// on standard input, the session says why and ends with status 1, and the card keeps its
// old content.
TEST(CardSaves, AFullDiskAtExitEndsTheSessionWithStatusOneAlsoOnStandardInput) {
  SessionFolder folder;
  KV520::CKV520Vfs image(0);
  KV520::CFileHeader* data = nullptr;
  ASSERT_EQ(image.NewFile(0x0002, 1, 4000, &data), KV520::VFS_OK);
  const std::string bytes(4000, 'd');
  ASSERT_EQ(image.WriteFile(data, 0, 4000, bytes.data()), KV520::VFS_OK);
  ASSERT_EQ(image.CloseFile(data), KV520::VFS_OK);
  ASSERT_EQ(image.Save(folder.CardPath().c_str()), KV520::VFS_OK);
  const std::string before = Contents(folder.CardPath());
  for (const bool onStandardInput : {false, true}) {
    SCOPED_TRACE(onStandardInput ? "standard input" : "script file");
    RunOptions options;
    options.onStandardInput = onStandardInput;
    options.fileSizeBlocks = 2;
    const auto result = folder.Run(std::string(kExitProgram) + "go\necho never\n", {}, options);
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_NE(result.output.find("output: *** Error: cannot write " + folder.CardPath() + ": File too large\n"),
              std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("error: saving the virtual card at _exit failed\n"), std::string::npos)
        << result.output;
    EXPECT_EQ(result.output.find("never"), std::string::npos);
    EXPECT_EQ(Contents(folder.CardPath()), before);
  }
}

// The victim debugs with the card card.kvfs (0660) in a folder the group shares (root,
// 2770). What the colleague does to that name during the session is met at _exit: a link
// put in its place, to the victim's ~/.profile, is not followed, and the colleague's image
// grown to 6 GiB is not copied aside for the rewrite; the session says why and ends with
// status 1, and neither file is touched.
class SharedCard : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kv::platform::testing::IsRoot()) GTEST_SKIP() << kv::platform::testing::kRootNeeded;
    ASSERT_EQ(::chmod(folder_.PathOf("").c_str(), 0755), 0);
    std::filesystem::create_directories(config_);
    std::ofstream(profile_) << "export PATH=$HOME/bin:$PATH\n";
    for (const std::string& mine : {home_, config_, profile_}) ASSERT_EQ(::chown(mine.c_str(), kVictim, kVictim), 0);
    ASSERT_EQ(::chmod(profile_.c_str(), 0644), 0);
    kv::platform::testing::MakeGroupFolder(folder_.PathOf(""), "shared");
    ASSERT_EQ(KV520::CKV520Vfs(0).Save(card_.c_str()), KV520::VFS_OK);
    ASSERT_EQ(::chmod(card_.c_str(), 0660), 0);
    folder_.UseConfigHome(config_);
  }

  // Runs the session as the victim up to just before the program's _exit; `meddle` then
  // does what the colleague does, and the session goes on.
  benchhost_test::SessionResult RunMeddledWith(const std::function<void()>& meddle) {
    const SessionUser victim{kVictim, kVictim, {kVictim, kShared}};
    RunningSession session(folder_, {"--card", card_, "--no-windows"}, &victim);
    session.Send(kExitProgram);
    EXPECT_TRUE(session.WaitFor("write code 0x0000 -> 0"));
    meddle();
    session.Send("go\necho never\n");
    return session.Finish();
  }

  SessionFolder folder_;
  std::string home_ = folder_.PathOf("home"), config_ = home_ + "/.config", profile_ = home_ + "/.profile";
  std::string shared_ = folder_.PathOf("shared"), card_ = shared_ + "/card.kvfs";
};

TEST_F(SharedCard, ALinkTheColleaguePutInTheCardsPlaceIsNotFollowed) {
  ASSERT_EQ(::chown(card_.c_str(), kVictim, kShared), 0);
  const std::string profileBefore = Contents(profile_);
  const auto result = RunMeddledWith([&] {
    std::filesystem::remove(card_);
    std::filesystem::create_symlink(profile_, card_);
    ASSERT_EQ(::lchown(card_.c_str(), kColleague, kColleague), 0);
  });
  EXPECT_EQ(result.status, 1) << result.output;
  EXPECT_NE(result.output.find("output: *** Error: cannot open " + card_ + " for writing: " + card_ +
                               " is a link of another user in a folder that others may write in\n"),
            std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("error: saving the virtual card at _exit failed\n"), std::string::npos);
  EXPECT_EQ(result.output.find("never"), std::string::npos);
  EXPECT_EQ(Contents(profile_), profileBefore);
  struct stat info {};
  ASSERT_EQ(::stat(profile_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
}

TEST_F(SharedCard, TheColleaguesImageGrownFarBeyondAnyCardIsNotCopiedAside) {
  ASSERT_EQ(::chown(card_.c_str(), kColleague, kShared), 0);
  constexpr off_t kGrown = off_t{6} << 30;
  const auto result = RunMeddledWith([&] { ASSERT_EQ(::truncate(card_.c_str(), kGrown), 0); });
  EXPECT_EQ(result.status, 1) << result.output;
  EXPECT_NE(result.output.find("output: *** Error: cannot open " + card_ +
                               " for writing: it is 6442450944 bytes long, more than the 1048576 bytes such a file "
                               "holds; it is left as it is\n"),
            std::string::npos)
      << result.output;
  EXPECT_EQ(std::filesystem::file_size(card_), static_cast<uintmax_t>(kGrown));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(shared_), {}), 1);
}

// The victim's own card (0600) is open in the session; the colleague renames it away and
// puts a 0660 file of theirs at its name. _exit does not write the card, PINs and all,
// into the colleague's file: it says the card's file is no longer at the name and ends
// with status 1; both files keep their content.
TEST_F(SharedCard, ACardRenamedAwayAndReplacedIsNotSavedIntoTheNewFile) {
  ASSERT_EQ(::chown(card_.c_str(), kVictim, kShared), 0);
  ASSERT_EQ(::chmod(card_.c_str(), 0600), 0);
  const std::string away = shared_ + "/moved.kvfs", before = Contents(card_);
  const auto result = RunMeddledWith([&] {
    ASSERT_EQ(kv::platform::testing::AsColleague([&] {
                if (::rename(card_.c_str(), away.c_str()) != 0) return 1;
                const int fd = ::open(card_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0660);
                return fd >= 0 && ::fchmod(fd, 0660) == 0 && ::write(fd, "colleague's", 11) == 11 && ::close(fd) == 0
                           ? 0
                           : 2;
              }),
              0);
  });
  EXPECT_EQ(result.status, 1) << result.output;
  EXPECT_NE(result.output.find("output: *** Error: cannot open " + card_ +
                               " for writing: it is no longer the file that was read: another file, of " +
                               UserText(kColleague) + ", has been put at its name since, so nothing was written\n"),
            std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("error: saving the virtual card at _exit failed\n"), std::string::npos);
  EXPECT_EQ(Contents(card_), "colleague's");
  EXPECT_EQ(Contents(away), before);
}

// The victim runs a script of theirs (0600) with `save code 0 16 FILE`, FILE in a sticky
// folder that everyone may write in, where the colleague has put a link to a FIFO the
// colleague reads, or to /proc/self/fd/3, which is the script itself in the victim's
// session. `save` follows neither: it says why and the session ends with status 1; the
// FIFO gets nothing and the script is not overwritten. Named itself, the colleague's FIFO
// is refused the same way; the victim's own FIFO there gets the bytes.
TEST(SessionOutputs, AnotherUsersLinkToAPipeOrADescriptorIsNotFollowed) {
  if (!kv::platform::testing::IsRoot()) GTEST_SKIP() << kv::platform::testing::kRootNeeded;
  kv::platform::testing::TempDir temp("benchhost-outputs-");
  ASSERT_EQ(::chmod(temp.Path().c_str(), 0755), 0);
  const std::filesystem::path config = temp.Path() / "config", script = temp.Path() / "session.txt";
  std::filesystem::create_directory(config);
  ASSERT_EQ(::chown(config.c_str(), kVictim, kVictim), 0);
  const kv::platform::testing::ScopedEnv home("XDG_CONFIG_HOME", config.string());
  const std::filesystem::path sticky = temp.Path() / "tmp";
  const kv::platform::testing::PlantedPipe planted(sticky, {{"pipe.bin", "FIFO"}, {"fd.bin", "/proc/self/fd/3"}});
  const kv::platform::testing::ProgramForOthers benchhost(BENCHHOST_PROGRAM), driver(BENCHCORE_LIBRARY);
  // A session of the victim's on the script `save code 0 16 <output>`: its status and output.
  const auto run = [&](const std::filesystem::path& output, std::string& said) {
    std::ofstream(script) << "save code 0 16 " << output.string() << "\necho never\n";
    if (::chown(script.c_str(), kVictim, kVictim) != 0 || ::chmod(script.c_str(), 0600) != 0) return -1;
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::dup2(out[1], STDERR_FILENO);
      ::close_range(3, ~0U, 0);  // so that the script is the session's descriptor 3
      ::alarm(kv::platform::testing::kChildBound.count());
      const std::string program = benchhost.String(), library = driver.String();
      const char* const argv[] = {program.c_str(), "--driver", library.c_str(), "--script", script.c_str(),
                                  "--no-windows", nullptr};
      if (kv::platform::testing::BecomeUser(kVictim, kVictim, {kVictim, kShared}))
        ::execv(argv[0], const_cast<char* const*>(argv));
      ::_exit(127);
    }
    ::close(out[1]);
    char buffer[4096];
    ssize_t n;
    said.clear();
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) said.append(buffer, static_cast<size_t>(n));
    ::close(out[0]);
    return child < 0 ? -1 : kv::platform::testing::WaitForChild(child);
  };

  for (const char* link : {"pipe.bin", "fd.bin"}) {
    SCOPED_TRACE(link);
    const std::filesystem::path output = sticky / link;
    std::string said;
    EXPECT_EQ(run(output, said), 1) << said;
    EXPECT_NE(said.find("error: cannot open " + output.string() + " for writing: " + output.string() +
                        " is a link of another user in a folder that others may write in\n"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("never"), std::string::npos);
    EXPECT_EQ(Contents(script.string()), "save code 0 16 " + output.string() + "\necho never\n");
    EXPECT_EQ(planted.Drained(), "");
  }
  std::string said;
  EXPECT_EQ(run(planted.Theirs(), said), 1) << said;
  EXPECT_NE(said.find("error: cannot open " + planted.Theirs().string() + " for writing: " + planted.Theirs().string() +
                      " is a FIFO of another user in a folder that others may write in\n"),
            std::string::npos)
      << said;
  EXPECT_EQ(planted.Drained(), "");
  EXPECT_EQ(run(planted.Mine(), said), 0) << said;
  EXPECT_EQ(planted.DrainedMine(), std::string(16, '\0'));
}

}  // namespace
