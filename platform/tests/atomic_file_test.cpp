// Atomic file replacement: new content lands whole; a failure (a full disk, a read-only or
// odd target) keeps the old file and leaves no temporary file; modes and links are kept.
#include "platform/atomic_file.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/testing/file_mode_trace.h"
#include "platform/testing/temp_dir.h"

namespace {

using kv::platform::SecretFileMode;
using kv::platform::WriteFileAtomically;
using kv::platform::WriteSecretFileAtomically;
using kv::platform::testing::FileModeTrace;
using Failure = kv::platform::AtomicWriteResult::Failure;

std::string Read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

mode_t ModeOf(const std::filesystem::path& p) {
  struct stat info {};
  return ::stat(p.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

size_t EntriesIn(const std::filesystem::path& dir) {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

// Runs `body` in a child process and answers its exit code (-1 when it did not exit).
int InChild(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(AtomicFile, ReplacesContentKeepsTheModeAndLeavesNoTemporaryFile) {
  kv::platform::testing::TempDir temp;
  const auto file = temp.Path() / "state.conf";
  ASSERT_TRUE(WriteFileAtomically(file, "old", 0600));
  EXPECT_EQ(ModeOf(file), 0600u);  // a new file: the mode asked for
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  ASSERT_TRUE(WriteFileAtomically(file, std::string("new\0content", 11)));
  EXPECT_EQ(Read(file), std::string("new\0content", 11));
  EXPECT_EQ(ModeOf(file), 0640u);  // an existing file keeps its own
  EXPECT_EQ(EntriesIn(temp.Path()), 1u);
}

TEST(AtomicFile, FollowsSymbolicLinksAndKeepsThem) {
  kv::platform::testing::TempDir temp;
  std::filesystem::create_directory(temp.Path() / "real");
  const auto target = temp.Path() / "real" / "KV520.ini";
  std::ofstream(target) << "old";
  const auto link = temp.Path() / "link.ini";
  std::filesystem::create_symlink("real/KV520.ini", link);  // relative to the link's folder
  const auto chain = temp.Path() / "chain.ini";
  std::filesystem::create_symlink(link, chain);
  ASSERT_TRUE(WriteFileAtomically(chain, "new"));
  EXPECT_TRUE(std::filesystem::is_symlink(chain));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(Read(target), "new");

  const auto dangling = temp.Path() / "dangling.ini";  // names a file not made yet
  std::filesystem::create_symlink("real/later.ini", dangling);
  ASSERT_TRUE(WriteFileAtomically(dangling, "made"));
  EXPECT_TRUE(std::filesystem::is_symlink(dangling));
  EXPECT_EQ(Read(temp.Path() / "real" / "later.ini"), "made");

  const auto loop = temp.Path() / "loop.ini";
  std::filesystem::create_symlink("loop.ini", loop);
  const auto result = WriteFileAtomically(loop, "x");
  EXPECT_EQ(result.failure, Failure::Open);
  EXPECT_EQ(result.error, ELOOP);
}

TEST(AtomicFile, AFullDiskLeavesTheOldFileWhole) {
  kv::platform::testing::TempDir temp;
  const auto file = temp.Path() / "card.kvfs";
  ASSERT_TRUE(WriteFileAtomically(file, "old content"));
  const int code = InChild([&] {
    std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails as on a full disk
    const rlimit limit{16, 16};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    const auto result = WriteFileAtomically(file, std::string(4096, 'x'));
    return result.failure == Failure::Write && result.error == EFBIG ? 0 : 3;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Read(file), "old content");
  EXPECT_EQ(EntriesIn(temp.Path()), 1u);
}

TEST(AtomicFile, TargetsThatCannotBeWrittenAreRefusedBeforeWriting) {
  kv::platform::testing::TempDir temp;
  const auto dir = temp.Path() / "target";
  std::filesystem::create_directory(dir);  // a folder cannot be replaced by a file
  std::ofstream(dir / "inside") << "kept";
  EXPECT_EQ(WriteFileAtomically(dir, "x").failure, Failure::Open);
  EXPECT_EQ(Read(dir / "inside"), "kept");

  const auto missing = WriteFileAtomically(temp.Path() / "missing/file", "x");
  EXPECT_EQ(missing.failure, Failure::Open);
  EXPECT_NE(missing.Message(temp.Path() / "missing/file").find("cannot open"), std::string::npos);

  if (::geteuid() != 0) {  // root may write anything
    const auto readOnly = temp.Path() / "read-only.ini";
    std::ofstream(readOnly) << "kept";
    ::chmod(readOnly.c_str(), 0444);
    EXPECT_EQ(WriteFileAtomically(readOnly, "x").failure, Failure::Open);
    EXPECT_EQ(Read(readOnly), "kept");
  }
  EXPECT_EQ(EntriesIn(temp.Path()), geteuid() != 0 ? 2u : 1u);
}

// A secret never sits in a file that others may read: at every write into the temporary
// file and at its rename over the target its bits are the owner's alone, whatever the
// target's bits or the umask. Afterwards a new file is 0600 and an existing one has its
// own bits again; a private key ends as 0600 whatever the target's bits were.
TEST(AtomicFile, ASecretIsNeverInAFileOthersMayRead) {
  const struct {
    const char* name;
    std::optional<mode_t> existing;
    SecretFileMode mode;
    mode_t umask;
    mode_t after;
  } cases[] = {
      {"new", std::nullopt, SecretFileMode::KeepExisting, 022, 0600},
      {"new, umask 0", std::nullopt, SecretFileMode::KeepExisting, 0, 0600},
      {"over 0644", 0644, SecretFileMode::KeepExisting, 022, 0644},
      {"over 0660, umask 0", 0660, SecretFileMode::KeepExisting, 0, 0660},
      {"private key over 0644", 0644, SecretFileMode::OwnerOnly, 022, 0600},
      {"private key, new, umask 0", std::nullopt, SecretFileMode::OwnerOnly, 0, 0600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kv::platform::testing::TempDir temp;
    const auto file = temp.Path() / "secret.pri";
    if (c.existing) {
      std::ofstream(file) << "old";
      ASSERT_EQ(::chmod(file.c_str(), *c.existing), 0);
    }
    const mode_t umask = ::umask(c.umask);
    std::vector<FileModeTrace::Step> steps;
    {
      FileModeTrace trace(temp.Path());
      ASSERT_TRUE(WriteSecretFileAtomically(file, std::string(3000, 'k'), c.mode));
      steps = trace.Steps();
    }
    ::umask(umask);
    ASSERT_GE(steps.size(), 2u) << "the content was written and renamed into place";
    EXPECT_EQ(steps.back().kind, FileModeTrace::Step::Kind::Rename);
    for (const auto& step : steps) {
      EXPECT_NE(step.file, "secret.pri") << "never written in place";
      EXPECT_EQ(step.mode, 0600u) << step.file;
    }
    EXPECT_EQ(Read(file), std::string(3000, 'k'));
    EXPECT_EQ(ModeOf(file), c.after);
    EXPECT_EQ(EntriesIn(temp.Path()), 1u);
  }
}

}  // namespace
