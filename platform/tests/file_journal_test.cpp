// Rewrites in place under a journal, played as real users: the colleague's group-shared
// image (0660, in a folder of the shared group) saved by the victim, who cannot give a new
// file the colleague's ownership. A kill at any step, a write and a restore that fail, an
// image grown far beyond any card, a journal planted by another user and a rewrite still
// under way: the file is always left old or new, never a mix that nothing puts right.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/atomic_file.h"
#include "platform/file_lock.h"
#include "platform/testing/file_mode_trace.h"
#include "platform/testing/other_users.h"
#include "platform/testing/save_back.h"
#include "platform/testing/temp_dir.h"

namespace {

using kv::platform::AtomicWriteResult;
using kv::platform::RecoverInterruptedRewrite;
using kv::platform::WriteSecretFileAtomically;
using kv::platform::testing::AsColleague;
using kv::platform::testing::AsVictim;
using kv::platform::testing::FileModeTrace;
using kv::platform::testing::SaveBack;
using kv::platform::testing::kColleague;
using kv::platform::testing::kRootNeeded;
using kv::platform::testing::kShared;
using kv::platform::testing::kVictim;
using Failure = AtomicWriteResult::Failure;
using Kind = FileModeTrace::Step::Kind;

std::string Read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The journal of a file as the saves name it: ".<name>.<8 hex digits>.bak", the digits
// folded from the file's inode number.
std::filesystem::path JournalOf(const std::filesystem::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return {};
  const auto n = static_cast<uint64_t>(info.st_ino);
  char digits[16];
  std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>((n ^ (n >> 32)) & 0xFFFFFFFFu));
  std::string name = ".";
  name.append(file.filename().string()).append(".").append(digits).append(".bak");
  return file.parent_path() / name;
}

// A child's report of a result: 0 when it succeeded, else 1 after printing why.
int Succeeds(const AtomicWriteResult& result, const std::filesystem::path& file) {
  if (result) return 0;
  std::fprintf(stderr, "%s\n", result.Message(file).c_str());
  return 1;
}

class SharedImage : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kv::platform::testing::IsRoot()) GTEST_SKIP() << kRootNeeded;
    shared_ = kv::platform::testing::MakeGroupFolder(temp_.Path(), "shared");
    file_ = shared_ / "card.kvfs";
  }

  // The folder holds only the colleague's image, with `content`.
  void Reset(const std::string& content, mode_t mode = 0660) {
    for (const auto& entry : std::filesystem::directory_iterator(shared_)) std::filesystem::remove(entry.path());
    std::ofstream(file_, std::ios::binary) << content;
    ASSERT_EQ(::chown(file_.c_str(), kColleague, kShared), 0);
    ASSERT_EQ(::chmod(file_.c_str(), mode), 0);
  }

  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(shared_)) names.push_back(entry.path().filename());
    return names;
  }

  // The image is still the colleague's, as shared as before.
  void ExpectOwnedAsBefore(mode_t mode = 0660) const {
    struct stat info {};
    ASSERT_EQ(::stat(file_.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kColleague);
    EXPECT_EQ(info.st_gid, kShared);
    EXPECT_EQ(info.st_mode & 07777, mode);
  }

  kv::platform::testing::TempDir temp_;
  std::filesystem::path shared_;
  std::filesystem::path file_;
};

// Content of `size` bytes in which every 64 KiB block differs, so that a mix shows.
std::string Pattern(char first, size_t size) {
  std::string text(size, first);
  for (size_t i = 0; i < size; i += 65536) text[i] = static_cast<char>(first + i / 65536);
  return text;
}

// Killed before each step of the rewrite in turn (copying the old content into the
// journal, publishing it, overwriting the image, cutting it to its new length, removing the
// journal): where the image is left a mix, its journal is there, and the colleague's next
// read puts the old content back. The image never loses its owner, group or mode, and
// nothing else is left in the folder.
TEST_F(SharedImage, AKillAtAnyStepOfARewriteInPlaceLeavesTheOldOrTheNewContent) {
  const std::string old = Pattern('o', 200000), fresh = Pattern('n', 150000);
  const auto save = [&](std::optional<size_t> killBefore) {
    return AsVictim([&] {
      FileModeTrace trace(shared_);
      if (killBefore) trace.KillBefore(*killBefore);
      if (!SaveBack(file_, fresh)) return 101;
      return static_cast<int>(std::min<size_t>(trace.Steps().size(), 100));
    });
  };
  Reset(old);
  const int steps = save(std::nullopt);
  ASSERT_GT(steps, 5);
  ASSERT_LT(steps, 100);
  EXPECT_EQ(Read(file_), fresh);
  ExpectOwnedAsBefore();
  EXPECT_EQ(Entries(), std::vector<std::string>{"card.kvfs"});

  int mixes = 0;
  for (int step = 0; step < steps; ++step) {
    SCOPED_TRACE("killed before step " + std::to_string(step));
    Reset(old);
    ASSERT_EQ(save(step), 128 + SIGKILL);
    const std::string left = Read(file_);
    if (left != old && left != fresh) {
      ++mixes;
      EXPECT_TRUE(std::filesystem::exists(JournalOf(file_))) << "a mix with nothing to put it right";
    }
    EXPECT_EQ(AsColleague([&] { return Succeeds(RecoverInterruptedRewrite(file_), file_); }), 0);
    const std::string now = Read(file_);
    EXPECT_TRUE(now == old || now == fresh) << now.size() << " bytes";
    ExpectOwnedAsBefore();
    EXPECT_EQ(Entries(), std::vector<std::string>{"card.kvfs"});
  }
  EXPECT_GT(mixes, 0) << "some step leaves a mix for the journal to undo";
}

// The write fails half way (the image holds the new content and the old one's tail) and
// putting the old content back fails too: the message names the reason, the failed
// restore and the journal that keeps the old content, and the next use of the image, a
// read or a save, puts it back. When only the write fails, the old content is back at once.
TEST_F(SharedImage, AWriteAndARestoreThatFailNameTheReasonAndTheJournal) {
  const std::string old = Pattern('o', 5000), fresh = Pattern('n', 3000);
  // The step at which the image is cut to its new length, after its one write.
  Reset(old);
  const int cut = AsVictim([&] {
    FileModeTrace trace(shared_);
    if (!SaveBack(file_, fresh)) return 101;
    const auto steps = trace.Steps();
    for (size_t i = 0; i < steps.size(); ++i)
      if (steps[i].kind == Kind::Truncate && steps[i].file == "card.kvfs") return static_cast<int>(i);
    return 102;
  });
  ASSERT_LT(cut, 100);

  const struct {
    const char* name;
    size_t failing;  // steps that fail from the cut on
    bool journalKept;
    bool nextIsASave;
  } cases[] = {
      {"write and restore fail, the colleague reads next", 100, true, false},
      {"write and restore fail, the victim saves next", 100, true, true},
      {"only the write fails", 1, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reset(old);
    const std::filesystem::path journal = JournalOf(file_);
    const int code = AsVictim([&] {
      FileModeTrace trace(shared_);
      trace.FailSteps(static_cast<size_t>(cut), c.failing, EIO);
      const AtomicWriteResult result = SaveBack(file_, fresh);
      const std::string message = result.Message(file_);
      std::fprintf(stderr, "%s\n", message.c_str());
      const std::string expected =
          c.journalKept ? "cannot write " + file_.string() +
                              ": Input/output error; putting its old content back failed too (Input/output error), "
                              "so it is kept in " + journal.string() + ", and the next program that opens or saves " +
                              file_.string() + " puts it back"
                        : "cannot write " + file_.string() + ": Input/output error";
      return result.failure == Failure::Write && message == expected ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(std::filesystem::exists(journal), c.journalKept);
    if (c.journalKept) {
      EXPECT_EQ(Read(journal), old);
      EXPECT_NE(Read(file_), old) << "left half rewritten";
      const int next = c.nextIsASave
                           ? AsVictim([&] { return Succeeds(SaveBack(file_, "third"), file_); })
                           : AsColleague([&] { return Succeeds(RecoverInterruptedRewrite(file_), file_); });
      EXPECT_EQ(next, 0);
    }
    EXPECT_EQ(Read(file_), c.nextIsASave ? "third" : old);
    ExpectOwnedAsBefore();
    EXPECT_EQ(Entries(), std::vector<std::string>{"card.kvfs"});
  }
}

// The colleague's image grown to 6 GiB (a sparse file: no disk is used): a save that would
// first copy it aside is refused at once with the sizes, and the file is not touched.
TEST_F(SharedImage, AnImageGrownFarBeyondAnyCardIsRefusedBeforeItIsRead) {
  Reset("a small image");
  constexpr off_t kGrown = off_t{6} << 30;
  ASSERT_EQ(::truncate(file_.c_str(), kGrown), 0);
  const int code = AsVictim([&] {
    kv::platform::SaveOptions options;
    options.content = kv::platform::SavedContent::Secret;
    options.largestOldContent = 1 << 20;
    const AtomicWriteResult result = SaveBack(file_, "the session's card", options);
    const std::string message = result.Message(file_);
    std::fprintf(stderr, "%s\n", message.c_str());
    return message == "cannot open " + file_.string() +
                          " for writing: it is 6442450944 bytes long, more than the 1048576 bytes such a file holds; "
                          "it is left as it is"
               ? 0
               : 1;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(std::filesystem::file_size(file_), static_cast<uintmax_t>(kGrown));
  EXPECT_EQ(Entries(), std::vector<std::string>{"card.kvfs"});
}

// A journal is only put back by one who may write the image: a group member who may only
// read it is told who can; and a rewrite still under way (its writer holds the journal's
// lock) is waited for only as long as the lock limit, then named.
TEST_F(SharedImage, AJournalThatCannotBePutBackNowIsNamed) {
  kv::platform::testing::ScopedEnv limit(kv::platform::kLockTimeoutVariable, "200");
  Reset("half new", 0640);
  const std::filesystem::path journal = JournalOf(file_);
  std::ofstream(journal) << "old";
  ASSERT_EQ(::chown(journal.c_str(), kColleague, kShared), 0);
  ASSERT_EQ(::chmod(journal.c_str(), 0640), 0);
  const auto read = [&](const std::string& reason) {
    return AsVictim([&] {
      const AtomicWriteResult result = RecoverInterruptedRewrite(file_);
      std::fprintf(stderr, "%s\n", result.Message(file_).c_str());
      const bool named = result.Message(file_) == "cannot use " + file_.string() + ": " + reason;
      return result.failure == Failure::Interrupted && named ? 0 : 1;
    });
  };
  EXPECT_EQ(read("a rewrite of it in place was interrupted; its old content is kept in " + journal.string() +
                 ", and only a user who may write it can put that back"),
            0);
  ASSERT_EQ(::chmod(file_.c_str(), 0660), 0);

  {
    const kv::platform::testing::LockHolder writer(journal, kColleague);
    EXPECT_EQ(read("another program is rewriting it in place (its journal is " + journal.string() +
                   ") and did not finish within 200 ms; try again later"),
              0);
    EXPECT_EQ(Read(file_), "half new");
  }
  EXPECT_EQ(AsVictim([&] { return Succeeds(RecoverInterruptedRewrite(file_), file_); }), 0);
  EXPECT_EQ(Read(file_), "old");
  EXPECT_EQ(Entries(), std::vector<std::string>{"card.kvfs"});
}

// In a sticky folder open to all, another user may put files but not replace the victim's:
// a journal the colleague planted there is no journal of the victim's file. It is neither
// put into the file nor removed.
TEST_F(SharedImage, AJournalAnotherUserPlantedInAStickyFolderIsNotApplied) {
  const auto pub = temp_.Path() / "pub";
  std::filesystem::create_directory(pub);
  ASSERT_EQ(::chmod(pub.c_str(), 01777), 0);
  const auto mine = pub / "mine.kvfs";
  std::ofstream(mine) << "the victim's";
  ASSERT_EQ(::chown(mine.c_str(), kVictim, kVictim), 0);
  const std::filesystem::path planted = JournalOf(mine);
  std::ofstream(planted) << "the colleague's";
  ASSERT_EQ(::chown(planted.c_str(), kColleague, kColleague), 0);
  EXPECT_EQ(AsVictim([&] { return Succeeds(RecoverInterruptedRewrite(mine), mine); }), 0);
  EXPECT_EQ(Read(mine), "the victim's");
  EXPECT_EQ(AsVictim([&] { return Succeeds(WriteSecretFileAtomically(mine, "saved"), mine); }), 0);
  EXPECT_EQ(Read(mine), "saved");
  EXPECT_EQ(Read(planted), "the colleague's");
}

}  // namespace
