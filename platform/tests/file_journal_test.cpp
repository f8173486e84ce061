// Rewrites in place under a claim and a journal, played as real users: the colleague's
// group-shared image (0660, in a folder of the shared group) saved by the victim, who
// cannot give a new file the colleague's ownership, and files in sticky folders open to
// all. A kill at any step of a rewrite or of its roll-back, a write and a restore that
// fail, a file-size limit, an image grown far beyond any card, rewrites at the same time, a
// later change by hand, names that share their start, anything an outsider locks or plants
// and a rewrite still under way: the file is always left old or new, never a mix that
// nothing puts right, a later change is never undone, and only the file's writers can hold
// up its saves.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/atomic_file.h"
#include "platform/file_lock.h"
#include "platform/hex_digits.h"
#include "platform/ini_file.h"
#include "platform/testing/file_mode_trace.h"
#include "platform/testing/other_users.h"
#include "platform/testing/save_back.h"
#include "platform/testing/temp_dir.h"
#include "platform/unique_fd.h"
#include "platform/user_accounts.h"

namespace {

using kv::platform::AtomicWriteResult;
using kv::platform::RecoverInterruptedRewrite;
using kv::platform::UserText;
using kv::platform::WriteSecretFileAtomically;
using kv::platform::testing::AsColleague;
using kv::platform::testing::AsVictim;
using kv::platform::testing::FileModeTrace;
using kv::platform::testing::SaveBack;
using kv::platform::testing::kColleague;
using kv::platform::testing::kOutsider;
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

// The journals beside `file`: ".<name>.<8 hex digits>.bak", the digits chosen afresh for
// each rewrite.
std::vector<std::filesystem::path> JournalsOf(const std::filesystem::path& file) {
  const std::string start = "." + file.filename().string() + ".";
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
    const std::string name = entry.path().filename();
    if (name.size() == start.size() + 12 && name.starts_with(start) && name.ends_with(".bak")) found.push_back(entry);
  }
  return found;
}

// What a journal keeps of the old content: after its first line, as many bytes as the
// line's old size (the second-last number on it) says.
std::string KeptIn(const std::filesystem::path& journal) {
  const std::string text = Read(journal);
  const size_t feed = text.find('\n');
  if (feed == std::string::npos) return {};
  const std::string line = text.substr(0, feed);
  const size_t last = line.rfind(' ');
  const size_t before = last == std::string::npos || last == 0 ? std::string::npos : line.rfind(' ', last - 1);
  if (before == std::string::npos) return {};
  return text.substr(feed + 1, std::stoul(line.substr(before + 1, last - before - 1)));
}

// Runs `body` as the victim or the colleague.
int As(uid_t user, const std::function<int()>& body) { return user == kVictim ? AsVictim(body) : AsColleague(body); }

// `save` run as `user` with the folder of `file` traced, killed just before its first step
// of `kind` on the file itself, once its journal is in place. `reset` puts the files back as
// they were before each of the two runs (the first finds the step). Answers the kill run's end.
int KilledAt(uid_t user, const std::filesystem::path& file, Kind kind, const std::function<void()>& reset,
             const std::function<bool()>& save) {
  reset();
  const int step = As(user, [&] {
    FileModeTrace trace(file.parent_path());
    if (!save()) return 250;
    const auto steps = trace.Steps();
    for (size_t i = 0; i < steps.size() && i < 250; ++i)
      if (steps[i].kind == kind && steps[i].file == file.filename()) return static_cast<int>(i);
    return 251;
  });
  if (step >= 250) return -step;
  reset();
  return As(user, [&] {
    FileModeTrace trace(file.parent_path());
    trace.KillBefore(static_cast<size_t>(step));
    (void)save();
    return 0;
  });
}

// `body` run as `user`, with what it writes to its standard error in `told`.
int Telling(uid_t user, std::string& told, const std::function<int()>& body) {
  kv::platform::testing::TempDir place;
  if (::chmod(place.Path().c_str(), 0777) != 0) return 253;
  const auto log = place.Path() / "stderr";
  const int code = As(user, [&] {
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 || ::dup2(fd, 2) < 0) return 252;
    return body();
  });
  told = Read(log);
  return code;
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
      EXPECT_EQ(JournalsOf(file_).size(), 1u) << "a mix with nothing to put it right";
    }
    EXPECT_EQ(AsColleague([&] { return Succeeds(RecoverInterruptedRewrite(file_), file_); }), 0);
    const std::string now = Read(file_);
    EXPECT_TRUE(now == old || now == fresh) << now.size() << " bytes";
    ExpectOwnedAsBefore();
    EXPECT_EQ(Entries(), std::vector<std::string>{"card.kvfs"});
  }
  EXPECT_GT(mixes, 0) << "some step leaves a mix for the journal to undo";
}

// The colleague's read that puts back the victim's interrupted rewrite is itself killed
// before each of its steps in turn (putting the old content back, cutting the file to its
// length, removing the journal): the colleague's next read still ends with the old
// content and no journal left.
TEST_F(SharedImage, AKillAtAnyStepOfARollBackLeavesItForTheNextRead) {
  const std::string old = Pattern('o', 200000), fresh = Pattern('n', 150000);
  const auto interrupted = [&] {
    ASSERT_EQ(KilledAt(kVictim, file_, Kind::Truncate, [&] { Reset(old); },
                       [&] { return static_cast<bool>(SaveBack(file_, fresh)); }),
              128 + SIGKILL);
  };
  const auto recover = [&](std::optional<size_t> killBefore) {
    return AsColleague([&] {
      FileModeTrace trace(shared_);
      if (killBefore) trace.KillBefore(*killBefore);
      if (Succeeds(RecoverInterruptedRewrite(file_), file_) != 0) return 101;
      return static_cast<int>(std::min<size_t>(trace.Steps().size(), 100));
    });
  };
  interrupted();
  const int steps = recover(std::nullopt);
  ASSERT_GT(steps, 2);
  ASSERT_LT(steps, 100);
  EXPECT_EQ(Read(file_), old);
  for (int step = 0; step < steps; ++step) {
    SCOPED_TRACE("killed before step " + std::to_string(step));
    interrupted();
    ASSERT_EQ(recover(step), 128 + SIGKILL);
    EXPECT_LT(recover(std::nullopt), 100) << "the next read succeeds";
    EXPECT_EQ(Read(file_), old);
    ExpectOwnedAsBefore();
    EXPECT_EQ(Entries(), std::vector<std::string>{"card.kvfs"});
  }
}

// Three of the victim's programs rewrite the colleague's image in place at the same time,
// again and again: they take turns, so each save succeeds and the last leaves one whole
// content, never a mix of two, and no claim or journal is left.
TEST_F(SharedImage, RewritesInPlaceOfOneFileTakeTurns) {
  kv::platform::testing::ScopedEnv limit(kv::platform::kLockTimeoutVariable, "60000");  // a slow machine is no failure
  constexpr size_t kSize = 2 << 20;
  Reset(Pattern('o', kSize));
  constexpr int kSaves = 12;
  // The victim's programs, started together (forked from this one thread), each saving
  // `kSaves` times; each ends with 0, or 1 when a save failed.
  const auto writer = [&](char first) {
    if (!kv::platform::testing::BecomeUser(kVictim, kVictim, {kVictim, kShared})) return 3;
    int failed = 0;
    for (int save = 0; save < kSaves; ++save)
      failed += Succeeds(SaveBack(file_, Pattern(static_cast<char>(first + save % 3), kSize)), file_);
    return failed != 0 ? 1 : 0;
  };
  std::vector<pid_t> writers;
  for (const char first : {'a', 'A', '0'}) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::alarm(120);  // a save that hangs fails the test instead of stopping it
      ::_exit(writer(first));
    }
    writers.push_back(pid);
  }
  std::vector<int> codes;
  for (const pid_t pid : writers) {
    int status = 0;
    codes.push_back(pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }
  for (const int code : codes) EXPECT_EQ(code, 0) << "a save failed";
  const std::string last = Read(file_);
  ASSERT_EQ(last.size(), kSize);
  EXPECT_EQ(last, Pattern(last[1], kSize)) << "a mix of saves";
  ExpectOwnedAsBefore();
  EXPECT_EQ(Entries(), std::vector<std::string>{"card.kvfs"});
}


// The claim and the journal of a rewrite in place may be read and written by exactly the
// classes that may both read and write the image, never more: a 0662 image's old content
// lands in no file that others may read. Seen at every step of the rewrite.
TEST_F(SharedImage, AClaimOrJournalIsNeverMoreOpenThanItsFile) {
  const struct {
    mode_t file, most;
  } cases[] = {{0660, 0660}, {0662, 0660}, {0664, 0660}, {0666, 0666}, {0640, 0600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Reset("OLD CONTENT", c.file);
    EXPECT_EQ(AsVictim([&] {
                FileModeTrace trace(shared_);
                if (!SaveBack(file_, "new content", kv::platform::SavedContent::Ordinary)) return 1;
                int companions = 0;
                for (const auto& step : trace.Steps()) {
                  if (!step.file.starts_with(".card.kvfs.")) continue;
                  ++companions;
                  if ((step.mode & ~c.most) != 0) {
                    std::fprintf(stderr, "%s is %o\n", step.file.c_str(), static_cast<unsigned>(step.mode));
                    return 2;
                  }
                }
                return companions > 0 ? 0 : 3;
              }),
              c.file == 0640 ? 1 : 0);  // a member who may only read it writes nothing
  }
}

// The colleague's program in the middle of a change of `file` that never ends, so holding
// its claim until the object goes; `claim` receives the claim's path (empty when the
// program did not start).
std::unique_ptr<kv::platform::testing::UserProcess> ColleagueHoldingAClaim(const std::filesystem::path& file,
                                                                           std::filesystem::path& claim) {
  auto colleague = std::make_unique<kv::platform::testing::UserProcess>(kColleague, [&](const auto& ready) {
    kv::platform::UpdateIniFile(file, kv::platform::IniContent::Shared, [&](kv::platform::IniFile&) {
      ready();
      for (;;) ::pause();
      return false;
    });
  });
  claim.clear();
  if (colleague->Started())
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
      if (entry.path().filename().string().ends_with(".lck")) claim = entry.path();
  return colleague;
}

// An outsider who may read the colleague's 0664 image but not write it holds an flock on
// it, a POSIX read lock on it, and tries to open and lock every file made beside it (the
// claims and journals of a rewrite): the victim's rewrites in place go through, in the
// group's folder (2775) and in the colleague's sticky folder (1777). A program of the
// colleague, who may write the image, holds up a save while it changes the image, at most
// as long as the lock limit; the refusal names the colleague and the claim.
TEST_F(SharedImage, OnlyTheWritersOfAFileCanHoldUpItsSaves) {
  constexpr auto Ordinary = kv::platform::SavedContent::Ordinary;  // everyone may read the image
  kv::platform::testing::ScopedEnv limit(kv::platform::kLockTimeoutVariable, "200");
  const auto sticky = temp_.Path() / "pub";
  std::filesystem::create_directory(sticky);
  ASSERT_EQ(::chown(sticky.c_str(), kColleague, kColleague), 0);
  ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
  for (const auto& folder : {kv::platform::testing::MakeGroupFolder(temp_.Path(), "team", 02775), sticky}) {
    SCOPED_TRACE(folder);
    const auto file = folder / "card.kvfs";
    std::ofstream(file) << "OLD CONTENT";
    ASSERT_EQ(::chown(file.c_str(), kColleague, kShared), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0664), 0);
    {
      const kv::platform::testing::UserProcess outsider(kOutsider, [&](const auto& ready) {
        const int locked = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        const int ranged = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        struct flock range {};
        range.l_type = F_RDLCK;
        range.l_whence = SEEK_SET;
        if (locked < 0 || ::flock(locked, LOCK_EX) != 0 || ranged < 0 || ::fcntl(ranged, F_SETLK, &range) != 0)
          ::_exit(1);
        kv::platform::testing::LockEveryFileMadeIn(folder, ready);
      });
      ASSERT_TRUE(outsider.Started());
      for (const char* content : {"first", "second", "third"})
        EXPECT_EQ(AsVictim([&] { return Succeeds(SaveBack(file, content, Ordinary), file); }), 0);
      EXPECT_EQ(Read(file), "third");
    }
    std::filesystem::path claim;
    {
      const auto colleague = ColleagueHoldingAClaim(file, claim);
      ASSERT_FALSE(claim.empty());
      EXPECT_EQ(AsVictim([&] {
                  const std::string message = SaveBack(file, "fourth", Ordinary).Message(file);
                  std::fprintf(stderr, "%s\n", message.c_str());
                  return message == "cannot open " + file.string() + " for writing: another program of " +
                                        UserText(kColleague) + " is changing it (its claim is " +
                                        claim.string() + ") and did not let it go within 200 ms; try again later"
                             ? 0
                             : 1;
                }),
                0);
    }
    EXPECT_EQ(Read(file), "third");
    EXPECT_EQ(AsVictim([&] { return Succeeds(SaveBack(file, "fifth", Ordinary), file); }), 0) << "a claim of one gone";
    EXPECT_EQ(Read(file), "fifth");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kColleague);
    EXPECT_EQ(info.st_gid, kShared);
    EXPECT_EQ(info.st_mode & 07777, 0664u);
    // In the sticky folder the colleague's claim, which the victim may not remove, is left.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      EXPECT_TRUE(entry.path() == file || (folder == sticky && entry.path() == claim)) << entry.path();
  }
}

// A writer whose claim another writer cannot open (here the file's owner, who is no member
// of the file's group, and the colleague, who writes it as a member) still holds up that
// writer's save: nothing tells that its claim is of one gone, so it counts as live.
TEST_F(SharedImage, AClaimThatAnotherWriterCannotOpenStillKeepsThatWriterOut) {
  constexpr auto Ordinary = kv::platform::SavedContent::Ordinary;
  kv::platform::testing::ScopedEnv limit(kv::platform::kLockTimeoutVariable, "200");
  const auto sticky = temp_.Path() / "pub";
  std::filesystem::create_directory(sticky);
  ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
  const auto file = sticky / "card.kvfs";
  std::ofstream(file) << "OLD CONTENT";
  ASSERT_EQ(::chown(file.c_str(), kOutsider, kShared), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0664), 0);
  std::filesystem::path claim;
  const auto colleague = ColleagueHoldingAClaim(file, claim);
  ASSERT_FALSE(claim.empty());
  EXPECT_EQ(kv::platform::testing::AsOutsider([&] {
              const std::string message = SaveBack(file, "new content", Ordinary).Message(file);
              std::fprintf(stderr, "%s\n", message.c_str());
              return message.find("is changing it (its claim is " + claim.string() + ")") != std::string::npos ? 0 : 1;
            }),
            0);
  EXPECT_EQ(Read(file), "OLD CONTENT");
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
    const int code = AsVictim([&] {
      FileModeTrace trace(shared_);
      trace.FailSteps(static_cast<size_t>(cut), c.failing, EIO);
      const AtomicWriteResult result = SaveBack(file_, fresh);
      const std::string message = result.Message(file_);
      std::fprintf(stderr, "%s\n", message.c_str());
      const std::vector<std::filesystem::path> journals = JournalsOf(file_);
      if (journals.size() != (c.journalKept ? 1u : 0u)) return 2;
      const std::string expected =
          c.journalKept ? "cannot write " + file_.string() +
                              ": Input/output error; putting its old content back failed too (Input/output error), "
                              "so it is kept in " + journals.front().string() +
                              ", and the next program that opens or saves " + file_.string() + " puts it back"
                        : "cannot write " + file_.string() + ": Input/output error";
      return result.failure == Failure::Write && message == expected ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    const std::vector<std::filesystem::path> journals = JournalsOf(file_);
    ASSERT_EQ(journals.size(), c.journalKept ? 1u : 0u);
    if (c.journalKept) {
      EXPECT_EQ(KeptIn(journals.front()), old);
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

// A journal that cannot be put back now fails the read with its owner and the reason: an
// outsider who may read the image but not its journal is told that the image may be half
// written; a rewrite still under way (its journal locked, waited for only as long as the
// lock limit) is named with its writer. Then the colleague, who may write the image, puts
// the old content back and says so.
TEST_F(SharedImage, AJournalThatCannotBePutBackNowIsNamedWithItsOwnerAndTheReason) {
  kv::platform::testing::ScopedEnv limit(kv::platform::kLockTimeoutVariable, "200");
  ASSERT_EQ(::chmod(shared_.c_str(), 02775), 0);
  ASSERT_EQ(KilledAt(kVictim, file_, Kind::Truncate, [&] { Reset("OLD CONTENT", 0664); },
                     [&] { return static_cast<bool>(SaveBack(file_, "new", kv::platform::SavedContent::Ordinary)); }),
            128 + SIGKILL);
  const std::vector<std::filesystem::path> journals = JournalsOf(file_);
  ASSERT_EQ(journals.size(), 1u);
  const std::string journal = journals.front().string() + " (of " + UserText(kVictim) + ")";
  const auto read = [&](uid_t reader, const std::string& reason) {
    return kv::platform::testing::InChild([&] {
      const std::vector<gid_t> groups = reader == kOutsider ? std::vector<gid_t>{reader}
                                                            : std::vector<gid_t>{reader, kShared};
      if (!kv::platform::testing::BecomeUser(reader, reader, groups)) return 10;
      const AtomicWriteResult result = RecoverInterruptedRewrite(file_);
      std::fprintf(stderr, "%s\n", result.Message(file_).c_str());
      const bool named = result.Message(file_) == "cannot use " + file_.string() + ": " + reason;
      return result.failure == Failure::Interrupted && named ? 0 : 1;
    });
  };
  EXPECT_EQ(read(kOutsider, "a rewrite of it in place may have been interrupted, and its old content may be kept in " +
                                journal + ", which cannot be read (Permission denied)"),
            0);
  {
    const kv::platform::testing::LockHolder writer(journals.front(), kColleague);
    EXPECT_EQ(read(kVictim, "another program of " + UserText(kVictim) +
                                " is rewriting it in place (its journal is " + journals.front().string() +
                                ") and did not finish within 200 ms; try again later"),
              0);
    EXPECT_EQ(Read(file_), "new CONTENT");
  }
  std::string told;
  EXPECT_EQ(Telling(kColleague, told, [&] { return Succeeds(RecoverInterruptedRewrite(file_), file_); }), 0);
  EXPECT_EQ(Read(file_), "OLD CONTENT");
  EXPECT_NE(told.find("kv520: " + file_.string() + ": a rewrite of it in place was interrupted; its old content is "
                      "put back from " + journal),
            std::string::npos)
      << told;
  EXPECT_EQ(Entries(), std::vector<std::string>{"card.kvfs"});
}

// After the victim's rewrite in place of the colleague's file is killed half way, the file
// is put back only while it is what that overwrite can leave. The new content (the rewrite
// had finished) or the old one ends the journal quietly; anything else is a later change:
// a backup copied over the file, a shorter text written into it, another file renamed over
// it. The change is kept, the journal set aside as ".old" with the old content in it, and
// the colleague is told. In the group's folder and in the colleague's sticky folder.
TEST_F(SharedImage, AJournalIsPutBackOnlyWhileTheFileIsWhatTheInterruptedRewriteLeft) {
  const auto sticky = temp_.Path() / "pub";
  std::filesystem::create_directory(sticky);
  ASSERT_EQ(::chown(sticky.c_str(), kColleague, kColleague), 0);
  ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
  const std::string old = "OLD-CONTENT-0123456789", fresh = "NEW\nCONTENT", half = "NEW\nCONTENT-0123456789";
  enum class After { Nothing, InPlace, Renamed };
  const struct {
    const char* name;
    After after;
    std::string content;  // what the colleague puts there
    std::string left;     // what the file holds after the colleague's read
    bool setAside;
  } cases[] = {
      {"as the kill left it", After::Nothing, "", old, false},
      {"the new content", After::InPlace, fresh, fresh, false},
      {"the old content restored by hand", After::InPlace, old, old, false},
      {"a backup copied over it", After::InPlace, "[notes]\nfrom the backup of last week, longer than both\n",
       "[notes]\nfrom the backup of last week, longer than both\n", true},
      {"a shorter text written into it", After::InPlace, "x=1\n", "x=1\n", true},
      {"as long as the half written one", After::InPlace, "OLD-CONTENT-012345678X", "OLD-CONTENT-012345678X", true},
      {"another file renamed over it", After::Renamed, "the owner's save", "the owner's save", true},
  };
  for (const auto& folder : {shared_, sticky}) {
    const auto file = folder / "notes.ini";
    const mode_t mode = folder == sticky ? 0666 : 0660;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " in " + folder.string());
      const auto reset = [&] {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove(entry.path());
        std::ofstream(file) << old;
        ASSERT_EQ(::chown(file.c_str(), kColleague, folder == sticky ? kColleague : kShared), 0);
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
      };
      ASSERT_EQ(KilledAt(kVictim, file, Kind::Truncate, reset,
                         [&] { return static_cast<bool>(kv::platform::WriteFileAtomically(file, fresh)); }),
                128 + SIGKILL);
      ASSERT_EQ(Read(file), half);
      const std::vector<std::filesystem::path> journals = JournalsOf(file);
      ASSERT_EQ(journals.size(), 1u);
      ASSERT_EQ(AsColleague([&] {
                  if (c.after == After::InPlace) {
                    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.content;  // as cp and printf do
                    return 0;
                  }
                  if (c.after == After::Nothing) return 0;
                  const auto fresh = folder / "fresh";
                  std::ofstream(fresh) << c.content;
                  return ::chmod(fresh.c_str(), mode) | ::rename(fresh.c_str(), file.c_str());
                }),
                0);
      std::string told;
      EXPECT_EQ(Telling(kColleague, told, [&] { return Succeeds(RecoverInterruptedRewrite(file), file); }), 0);
      EXPECT_EQ(Read(file), c.left);
      EXPECT_TRUE(JournalsOf(file).empty());
      std::string aside = journals.front().string();
      aside.replace(aside.size() - 4, 4, ".old");
      EXPECT_EQ(std::filesystem::exists(aside), c.setAside);
      if (c.setAside) {
        EXPECT_EQ(KeptIn(aside), old);
        EXPECT_NE(told.find("kv520: " + file.string() + " was changed after a rewrite of it in place was interrupted: "
                            "the change is kept, and the old content kept in " + journals.front().string() +
                            " (of " + UserText(kVictim) + ") is set aside as " + aside),
                  std::string::npos)
            << told;
      } else if (c.after == After::Nothing) {
        EXPECT_NE(told.find("its old content is put back from"), std::string::npos) << told;
      } else {
        EXPECT_EQ(told, "");
      }
      // The next save goes ahead and leaves nothing else.
      EXPECT_EQ(AsColleague([&] { return Succeeds(kv::platform::WriteFileAtomically(file, "later"), file); }), 0);
      EXPECT_EQ(Read(file), "later");
    }
  }
}

// The colleague's image in the folder the group shares, reached through a FUSE mount
// (bindfs) that tells no birth time, as sshfs, SMB and NFS team folders do; where no FUSE
// mount can be made (no /dev/fuse, no bindfs), the folder itself with birth times hidden
// from the kit, a test double for such a file system. The test says which ran. The
// victim's rewrites in place save; one killed half way is put back by the colleague's
// next read, and a later change by hand is kept.
TEST_F(SharedImage, ASharedImageSavesOnAFileSystemThatKeepsNoBirthTime) {
  const auto mount = temp_.Path() / "fuse";
  std::filesystem::create_directory(mount);
  struct Mounted {
    std::filesystem::path at;
    bool on = false;
    ~Mounted() {
      if (on) ::umount2(at.c_str(), MNT_DETACH);
    }
  } mounted{mount};
  if (::access("/dev/fuse", R_OK | W_OK) == 0) {
    const pid_t bindfs = ::fork();
    if (bindfs == 0) {
      ::execlp("bindfs", "bindfs", shared_.c_str(), mount.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    mounted.on = bindfs > 0 && kv::platform::testing::WaitForChild(bindfs) == 0;
  }
  struct Hidden {
    bool on;
    ~Hidden() { FileModeTrace::HideBirthTimes(false); }
  } hidden{!mounted.on};
  FileModeTrace::HideBirthTimes(hidden.on);
  const char* ran = mounted.on ? "a FUSE mount (bindfs)" : "the test double: birth times hidden";
  RecordProperty("file_system", ran);
  std::printf("[   NOTE   ] ran on %s\n", ran);
  const auto folder = mounted.on ? mount : shared_;
  // The image, made and reached through the mount as its users reach it.
  const auto file = folder / file_.filename();
  const std::string old = "OLD-CONTENT-0123456789", half = "NEW\nCONTENT-0123456789";
  const auto reset = [&] {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove(entry.path());
    std::ofstream(file, std::ios::binary) << old;
    ASSERT_EQ(::chown(file.c_str(), kColleague, kShared), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0660), 0);
  };
  reset();
  EXPECT_EQ(AsVictim([&] {
              const kv::platform::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
              const auto identity = fd ? kv::platform::IdentityOf(fd.Get()) : std::nullopt;
              return identity && identity->bornSeconds < 0 ? 0 : 1;
            }),
            0)
      << "a birth time is told";
  for (const char* content : {"first", "second"}) {
    EXPECT_EQ(AsVictim([&] { return Succeeds(SaveBack(file, content), file); }), 0);
    EXPECT_EQ(Read(file), content);
  }
  for (const bool byHand : {false, true}) {
    SCOPED_TRACE(byHand ? "changed by hand since" : "as the kill left it");
    ASSERT_EQ(KilledAt(kVictim, file, Kind::Truncate, reset,
                       [&] { return Succeeds(SaveBack(file, "NEW\nCONTENT"), file) == 0; }),
              128 + SIGKILL);
    ASSERT_EQ(Read(file), half);
    if (byHand) {
      ASSERT_EQ(AsColleague([&] { return std::ofstream(file, std::ios::trunc) << "by hand" ? 0 : 1; }), 0);
    }
    std::string told;
    EXPECT_EQ(Telling(kColleague, told, [&] { return Succeeds(RecoverInterruptedRewrite(file), file); }), 0);
    EXPECT_EQ(Read(file), byHand ? "by hand" : old);
    EXPECT_NE(told.find(byHand ? "the change is kept" : "its old content is put back"), std::string::npos) << told;
    ExpectOwnedAsBefore();
  }
}

// Two files whose names share their first 241 bytes, which is all of a name that a
// journal's name carries: the rewrite of one is killed. A read of the other sees that the
// journal names another file and leaves it alone; the first one's own read puts it back.
TEST_F(SharedImage, AJournalOfAFileWhoseNameSharesItsStartIsLeftToThatFile) {
  const auto first = shared_ / (std::string(241, 'p') + "AAAAAAAAA");
  const auto second = shared_ / (std::string(241, 'p') + "BBBBBBBBB");
  const auto reset = [&] {
    for (const auto& entry : std::filesystem::directory_iterator(shared_)) std::filesystem::remove(entry.path());
    for (const auto& file : {first, second}) {
      std::ofstream(file) << "OLD CONTENT";
      ASSERT_EQ(::chown(file.c_str(), kColleague, kShared), 0);
      ASSERT_EQ(::chmod(file.c_str(), 0660), 0);
    }
  };
  ASSERT_EQ(KilledAt(kVictim, first, Kind::Truncate, reset, [&] { return static_cast<bool>(SaveBack(first, "new")); }),
            128 + SIGKILL);
  ASSERT_EQ(Read(first), "new CONTENT");
  std::string told;
  EXPECT_EQ(Telling(kColleague, told, [&] {
              if (Succeeds(RecoverInterruptedRewrite(second), second) != 0) return 1;
              return Succeeds(SaveBack(second, "second's new"), second);
            }),
            0);
  EXPECT_EQ(told, "");
  EXPECT_EQ(Read(first), "new CONTENT");
  size_t journals = 0;
  for (const auto& entry : std::filesystem::directory_iterator(shared_))
    journals += entry.path().filename().string().ends_with(".bak");
  EXPECT_EQ(journals, 1u);
  EXPECT_EQ(Telling(kColleague, told, [&] { return Succeeds(RecoverInterruptedRewrite(first), first); }), 0);
  EXPECT_EQ(Read(first), "OLD CONTENT");
  EXPECT_EQ(Read(second), "second's new");
  EXPECT_NE(told.find("its old content is put back from"), std::string::npos) << told;
  EXPECT_EQ(Entries().size(), 2u);
}

// In the colleague's sticky folder the victim's rewrite in place of the colleague's 0666
// file is killed half way. The victim may write that file, so the colleague's next read
// puts its old content back, removes the journal and says so. Where the file's bits no
// longer let the journal's owner write it, that journal is no evidence: it is passed over,
// unopened and unremoved, and nothing is said.
TEST_F(SharedImage, TheOwnerPutsBackAColleaguesJournalOnlyWhereTheColleagueMayWriteTheFile) {
  const auto pub = temp_.Path() / "pub";
  std::filesystem::create_directory(pub);
  ASSERT_EQ(::chown(pub.c_str(), kColleague, kColleague), 0);
  ASSERT_EQ(::chmod(pub.c_str(), 01777), 0);
  const auto file = pub / "c2.txt";
  const std::string old = "OLD-CONTENT-0123456789", half = "NEW\nCONTENT-0123456789";
  for (const mode_t after : {mode_t{0666}, mode_t{0644}}) {
    SCOPED_TRACE(after);
    const auto reset = [&] {
      for (const auto& entry : std::filesystem::directory_iterator(pub)) std::filesystem::remove(entry.path());
      std::ofstream(file) << old;
      ASSERT_EQ(::chown(file.c_str(), kColleague, kColleague), 0);
      ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    };
    ASSERT_EQ(KilledAt(kVictim, file, Kind::Truncate, reset,
                       [&] { return static_cast<bool>(kv::platform::WriteFileAtomically(file, "NEW\nCONTENT")); }),
              128 + SIGKILL);
    ASSERT_EQ(Read(file), half);
    const std::vector<std::filesystem::path> journals = JournalsOf(file);
    ASSERT_EQ(journals.size(), 1u);
    ASSERT_EQ(::chmod(file.c_str(), after), 0);
    std::string told;
    EXPECT_EQ(Telling(kColleague, told, [&] { return Succeeds(RecoverInterruptedRewrite(file), file); }), 0);
    const std::string journal = journals.front().string() + " (of " + UserText(kVictim) + ")";
    if (after == 0666) {
      EXPECT_EQ(Read(file), old);
      EXPECT_TRUE(JournalsOf(file).empty());
      EXPECT_NE(told.find("its old content is put back from " + journal), std::string::npos) << told;
    } else {
      EXPECT_EQ(Read(file), half);
      EXPECT_EQ(JournalsOf(file).size(), 1u);
      EXPECT_EQ(told, "");
    }
  }
}

// The first line of a journal or a claim of the file `name`, as anyone can forge it.
std::string ForgedLine(const std::string& name, uid_t writer, std::optional<size_t> oldSize = std::nullopt) {
  std::string line = oldSize ? "KV520 journal 2 " : "KV520 claim 2 ";
  line += kv::platform::HexText(reinterpret_cast<const uint8_t*>(name.data()), name.size());
  line += " " + std::to_string(writer);
  if (oldSize) line += " " + std::to_string(*oldSize) + " 0";
  return line + "\n";
}

// The victim's 0600 image in a sticky folder open to all. The colleague, who may not write
// it, puts beside it, at journal and claim names and at the name of an earlier kit's lock
// file: links, a FIFO, forged journals and claims in their own name (one claim held locked
// by a program of theirs that runs on), and a hard link to a group file of the victim's
// into which they wrote a forged journal in the victim's name; and a forged journal beside
// the victim's 0600 image in the group's folder, where the colleague may make files but not
// write that image. None of it blocks a read or a save, none of it is put into an image or
// told of, and none of it is removed.
TEST_F(SharedImage, NothingPlantedBesideAFileBlocksOrChangesIt) {
  const auto pub = temp_.Path() / "pub";
  std::filesystem::create_directory(pub);
  ASSERT_EQ(::chmod(pub.c_str(), 01777), 0);
  const auto mine = pub / "card.kvfs";
  std::ofstream(mine) << "the victim's";
  ASSERT_EQ(::chown(mine.c_str(), kVictim, kVictim), 0);
  ASSERT_EQ(::chmod(mine.c_str(), 0600), 0);
  const auto group = shared_ / "group.kvfs";
  std::ofstream(group) << "the victim's group file";
  ASSERT_EQ(::chown(group.c_str(), kVictim, kShared), 0);
  ASSERT_EQ(::chmod(group.c_str(), 0660), 0);
  const auto at = [&](const std::string& digits, const char* end) { return pub / (".card.kvfs." + digits + end); };
  const std::string colleagues = "the colleague's content";
  const std::vector<std::filesystem::path> planted = {
      at("0000000a", ".bak"), at("0000000b", ".lck"), at("0000000c", ".bak"), at("0000000d", ".bak"),
      at("0000000e", ".lck"), at("0000000f", ".lck"), at("00000010", ".bak"), pub / ".card.kvfs.lock"};
  ASSERT_EQ(AsColleague([&] {
              std::error_code error;
              std::filesystem::create_symlink(mine, planted[0], error);
              std::filesystem::create_symlink("/etc/passwd", planted[1], error);
              if (::mkfifo(planted[2].c_str(), 0666) != 0) return 2;
              std::ofstream(planted[3]) << ForgedLine("card.kvfs", kColleague, colleagues.size()) << colleagues;
              std::ofstream(planted[4]) << ForgedLine("card.kvfs", kColleague);
              std::ofstream(planted[5]) << ForgedLine("card.kvfs", kColleague);
              std::ofstream(group, std::ios::binary | std::ios::trunc)
                  << ForgedLine("card.kvfs", kVictim, colleagues.size()) << colleagues;
              if (::link(group.c_str(), planted[6].c_str()) != 0) return 3;
              std::ofstream(planted[7]) << "";
              return ::chmod(planted[3].c_str(), 0644) | ::chmod(planted[4].c_str(), 0644) |
                     ::chmod(planted[7].c_str(), 0600);
            }),
            0);
  const kv::platform::testing::UserProcess holder(kColleague, [&](const auto& ready) {
    const int fd = ::open(planted[5].c_str(), O_RDONLY | O_CLOEXEC);
    const int lock = ::open(planted[7].c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || lock < 0 || ::flock(lock, LOCK_EX) != 0) ::_exit(1);
    ready();
  });
  ASSERT_TRUE(holder.Started());
  const auto inGroup = shared_ / "own.kvfs";
  std::ofstream(inGroup) << "the victim's own";
  ASSERT_EQ(::chown(inGroup.c_str(), kVictim, kShared), 0);
  ASSERT_EQ(::chmod(inGroup.c_str(), 0600), 0);
  const auto forgedInGroup = shared_ / ".own.kvfs.0000000f.bak";
  ASSERT_EQ(AsColleague([&] {
              std::ofstream(forgedInGroup) << ForgedLine("own.kvfs", kColleague, colleagues.size()) << colleagues;
              return ::chmod(forgedInGroup.c_str(), 0660);
            }),
            0);
  std::string told;
  EXPECT_EQ(Telling(kVictim, told, [&] {
              if (Succeeds(RecoverInterruptedRewrite(mine), mine) != 0) return 1;
              if (Succeeds(RecoverInterruptedRewrite(inGroup), inGroup) != 0) return 2;
              if (Succeeds(kv::platform::testing::SaveBack(inGroup, "saved in the group"), inGroup) != 0) return 3;
              return Succeeds(WriteSecretFileAtomically(mine, "saved"), mine);
            }),
            0);
  EXPECT_EQ(told, "");
  EXPECT_EQ(Read(mine), "saved");
  EXPECT_EQ(Read(inGroup), "saved in the group");
  EXPECT_TRUE(std::filesystem::exists(forgedInGroup));
  for (const auto& p : planted) EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(p))) << p;
  EXPECT_EQ(KeptIn(group), colleagues);
}

// A file-size limit (RLIMIT_FSIZE) below what the journal must hold (the old content and
// the new): the save ends with a message that says keeping the old content aside failed,
// and the image is not touched; the program is not killed by SIGXFSZ.
TEST_F(SharedImage, AFileSizeLimitThatTheJournalMeetsLeavesTheImageAsItWas) {
  const std::string old = Pattern('o', 5000), fresh = Pattern('n', 20000);
  Reset(old);
  const int code = AsVictim([&] {
    const rlimit limit{12000, 12000};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    const AtomicWriteResult result = SaveBack(file_, fresh);
    std::fprintf(stderr, "%s\n", result.Message(file_).c_str());
    return result.Message(file_) == "cannot write " + file_.string() +
                                        ": keeping its old content aside in a journal beside it failed (File too "
                                        "large), so nothing was written" &&
                   result.backup.empty()
               ? 0
               : 1;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Read(file_), old);
  ExpectOwnedAsBefore();
  EXPECT_EQ(Entries(), std::vector<std::string>{"card.kvfs"});
}

}  // namespace
