// Rewrites in place under a journal, played as real users: the colleague's group-shared
// image (0660, in a folder of the shared group) saved by the victim, who cannot give a new
// file the colleague's ownership, and files in a sticky folder open to all. A kill at any
// step of a rewrite or of its roll-back, a write and a restore that fail, a file-size
// limit, an image grown far beyond any card, rewrites at the same time, another file that
// takes the inode number, anything another user plants at a journal's name and a rewrite
// still under way: the file is always left old or new, never a mix that nothing puts right,
// and a journal is put back only into its own file by one its writer could write.
#include <fcntl.h>
#include <sys/file.h>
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
#include <functional>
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

// What a journal keeps of the old content: all after its first line.
std::string KeptIn(const std::filesystem::path& journal) {
  const std::string text = Read(journal);
  const size_t feed = text.find('\n');
  return feed == std::string::npos ? std::string() : text.substr(feed + 1);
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
// again and again: they take turns, so each save succeeds and leaves one whole content,
// never a mix of two, and no journal is left.
TEST_F(SharedImage, RewritesInPlaceOfOneFileTakeTurns) {
  constexpr size_t kSize = 2 << 20;
  Reset(Pattern('o', kSize));
  constexpr int kSaves = 12;
  // The victim's programs, started together (forked from this one thread), each saving
  // `kSaves` times; each ends with 0, 1 when a save failed, 2 when it read a mix after one.
  const auto writer = [&](char first) {
    if (!kv::platform::testing::BecomeUser(kVictim, kVictim, {kVictim, kShared})) return 3;
    int failed = 0;
    for (int save = 0; save < kSaves; ++save)
      failed += Succeeds(SaveBack(file_, Pattern(static_cast<char>(first + save % 3), kSize)), file_);
    const std::string now = Read(file_);
    return failed != 0 ? 1 : now.size() == kSize && now == Pattern(now[1], kSize) ? 0 : 2;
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
  for (const int code : codes) EXPECT_EQ(code, 0) << "1: a save failed, 2: a mix was read after one";
  const std::string last = Read(file_);
  ASSERT_EQ(last.size(), kSize);
  EXPECT_EQ(last, Pattern(last[1], kSize)) << "a mix of saves";
  ExpectOwnedAsBefore();
  EXPECT_EQ(Entries(), std::vector<std::string>{"card.kvfs"});
}

// Another program holds the image locked (as a rewrite in place does while it runs): a
// rewrite in place waits only as long as the lock limit, then gives up with the reason,
// and the image is left as it was.
TEST_F(SharedImage, ARewriteInPlaceWaitsForAHeldImageOnlyAsLongAsTheLockLimit) {
  kv::platform::testing::ScopedEnv limit(kv::platform::kLockTimeoutVariable, "200");
  Reset("OLD CONTENT");
  const kv::platform::testing::LockHolder other(file_, kColleague);
  EXPECT_EQ(AsVictim([&] {
              const AtomicWriteResult result = SaveBack(file_, "new");
              std::fprintf(stderr, "%s\n", result.Message(file_).c_str());
              return result.Message(file_) == "cannot open " + file_.string() +
                                                  " for writing: another program is rewriting it in place, or holds "
                                                  "it locked, and did not let it go within 200 ms; try again later"
                         ? 0
                         : 1;
            }),
            0);
  EXPECT_EQ(Read(file_), "OLD CONTENT");
  ExpectOwnedAsBefore();
  EXPECT_EQ(Entries(), std::vector<std::string>{"card.kvfs"});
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

// A journal is only put back by one who may write the image: a group member who may only
// read it is told who can; a journal that cannot be read, or a rewrite still under way (its
// writer holds the journal's lock, waited for only as long as the lock limit), is named
// with its owner and the reason.
TEST_F(SharedImage, AJournalThatCannotBePutBackNowIsNamedWithItsOwnerAndTheReason) {
  kv::platform::testing::ScopedEnv limit(kv::platform::kLockTimeoutVariable, "200");
  ASSERT_EQ(KilledAt(kVictim, file_, Kind::Truncate, [&] { Reset("OLD CONTENT"); },
                     [&] { return static_cast<bool>(SaveBack(file_, "new")); }),
            128 + SIGKILL);
  const std::vector<std::filesystem::path> journals = JournalsOf(file_);
  ASSERT_EQ(journals.size(), 1u);
  const std::string journal = journals.front().string() + " (of user " + std::to_string(kVictim) + ")";
  const auto read = [&](uid_t reader, const std::string& reason) {
    return As(reader, [&] {
      const AtomicWriteResult result = RecoverInterruptedRewrite(file_);
      std::fprintf(stderr, "%s\n", result.Message(file_).c_str());
      const bool named = result.Message(file_) == "cannot use " + file_.string() + ": " + reason;
      return result.failure == Failure::Interrupted && named ? 0 : 1;
    });
  };
  ASSERT_EQ(::chmod(file_.c_str(), 0640), 0);
  EXPECT_EQ(read(kVictim, "a rewrite of it in place was interrupted; its old content is kept in " + journal +
                              ", and only a user who may write it can put that back"),
            0);
  ASSERT_EQ(::chmod(file_.c_str(), 0660), 0);
  ASSERT_EQ(::chmod(journals.front().c_str(), 0600), 0);
  EXPECT_EQ(read(kColleague, "a rewrite of it in place may have been interrupted, and its old content may be kept in " +
                                 journal + ", which cannot be read (Permission denied)"),
            0);
  ASSERT_EQ(::chmod(journals.front().c_str(), 0660), 0);
  {
    const kv::platform::testing::LockHolder writer(journals.front(), kColleague);
    EXPECT_EQ(read(kVictim, "another program is rewriting it in place (its journal is " +
                                journals.front().string() + ", of user " + std::to_string(kVictim) +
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

// A file whose rewrite in place was interrupted is then replaced by another file that gets
// its inode number back (ext4 hands a freed number to the next new file). The journal is
// never put into that other file: its next read leaves the new content, sets the journal
// aside and says so. In a sticky folder the colleague replaces their 0666 file by renames
// after the victim's rewrite of it was killed; in the group's folder the victim deletes and
// saves afresh their image after the colleague's rewrite of it was killed.
TEST_F(SharedImage, AJournalIsNeverPutBackIntoAnotherFileThatTookTheInodeNumber) {
  const auto pub = temp_.Path() / "pub";
  std::filesystem::create_directory(pub);
  ASSERT_EQ(::chown(pub.c_str(), kColleague, kColleague), 0);
  ASSERT_EQ(::chmod(pub.c_str(), 01777), 0);
  const struct {
    const char* name;
    std::filesystem::path file;
    uid_t owner;
    gid_t group;
    mode_t mode;
    uid_t writer;
    bool byTheKit;  // the owner's replacements are the kit's saves, else renames of their own
  } cases[] = {
      {"sticky folder, replaced by renames", pub / "c2.txt", kColleague, kColleague, 0666, kVictim, false},
      {"group folder, saved afresh", shared_ / "team.kvfs", kVictim, kShared, 0660, kColleague, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto reset = [&] {
      std::filesystem::remove(c.file);
      std::ofstream(c.file) << "OLD-CONTENT-0123456789";
      ASSERT_EQ(::chown(c.file.c_str(), c.owner, c.group), 0);
      ASSERT_EQ(::chmod(c.file.c_str(), c.mode), 0);
    };
    ASSERT_EQ(KilledAt(c.writer, c.file, Kind::Truncate, reset,
                       [&] { return static_cast<bool>(kv::platform::WriteFileAtomically(c.file, "NEW\nCONTENT")); }),
              128 + SIGKILL);
    ASSERT_EQ(JournalsOf(c.file).size(), 1u);
    struct stat before {};
    ASSERT_EQ(::stat(c.file.c_str(), &before), 0);
    const ino_t first = before.st_ino;
    // The owner's saves until one lands on the first inode number again. A new file gets
    // the lowest free number, so each file saved in between is kept under another name: the
    // numbers below the first one fill up, and it is the next one given once it is free
    // (other programs may hold it for a while).
    const int reused = As(c.owner, [&] {
      for (int save = 0; save < 2000; ++save) {
        const std::string content = "the owner's save " + std::to_string(save);
        const auto kept = c.file.parent_path() / ("kept-" + std::to_string(save));
        if (save > 0 && ::rename(c.file.c_str(), kept.c_str()) != 0) return 2;
        if (c.byTheKit) {
          if ((save == 0 && ::unlink(c.file.c_str()) != 0) || !kv::platform::WriteFileAtomically(c.file, content, 0660))
            return 3;
        } else {
          const auto fresh = c.file.parent_path() / "fresh";
          std::ofstream(fresh) << content;
          if (::chmod(fresh.c_str(), c.mode) != 0 || ::rename(fresh.c_str(), c.file.c_str()) != 0) return 4;
        }
        struct stat now {};
        if (::stat(c.file.c_str(), &now) == 0 && now.st_ino == first) return 0;
      }
      return 1;
    });
    if (reused == 1) GTEST_SKIP() << "this file system gave the inode number to no new file";
    ASSERT_EQ(reused, 0);
    const std::string saved = Read(c.file);
    ASSERT_TRUE(saved.starts_with("the owner's save")) << saved;

    std::string told;
    EXPECT_EQ(Telling(c.owner, told, [&] { return Succeeds(RecoverInterruptedRewrite(c.file), c.file); }), 0);
    EXPECT_EQ(Read(c.file), saved);
    EXPECT_TRUE(JournalsOf(c.file).empty());
    EXPECT_NE(told.find("holds the old content of an earlier file named " + c.file.string() +
                        ", not of this one: it is set aside as "),
              std::string::npos)
        << told;
    // Nothing is lost: the old content is still there, set aside.
    size_t asideCount = 0;
    for (const auto& entry : std::filesystem::directory_iterator(c.file.parent_path())) {
      if (!entry.path().filename().string().ends_with(".old")) continue;
      ++asideCount;
      EXPECT_EQ(KeptIn(entry.path()), "OLD-CONTENT-0123456789");
    }
    EXPECT_EQ(asideCount, 1u);
    for (const auto& entry : std::filesystem::directory_iterator(c.file.parent_path()))
      if (entry.path().filename().string().ends_with(".old")) std::filesystem::remove(entry.path());
    EXPECT_EQ(As(c.owner, [&] { return Succeeds(kv::platform::WriteFileAtomically(c.file, "later"), c.file); }), 0);
    EXPECT_EQ(Read(c.file), "later");
  }
}

// In the colleague's sticky folder the victim's rewrite in place of the colleague's 0666
// file is killed half way. The victim may write that file, so the colleague's next read
// puts its old content back and removes the journal, and says so. Where the file's bits no
// longer let the journal's owner write it, its journal is not put back, and the colleague
// is told that the file may be half written and where its old content is.
TEST_F(SharedImage, TheOwnerPutsBackAColleaguesJournalWhereTheColleagueMayWriteTheFile) {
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
    const std::string journal = journals.front().string() + " (of user " + std::to_string(kVictim) + ")";
    if (after == 0666) {
      EXPECT_EQ(Read(file), old);
      EXPECT_TRUE(JournalsOf(file).empty());
      EXPECT_NE(told.find("its old content is put back from " + journal), std::string::npos) << told;
    } else {
      EXPECT_EQ(Read(file), half);
      EXPECT_EQ(JournalsOf(file).size(), 1u);
      EXPECT_NE(told.find("kv520: " + file.string() + " may be half written: a rewrite of it in place was "
                          "interrupted, and its old content (after the first line) is kept in " + journal +
                          ", which is not put back because its owner may not write the file"),
                std::string::npos)
          << told;
    }
  }
}

// The journal line that ties a journal to `file`, as another user can forge it from what
// stat shows of the file.
// `bornEarlier` seconds taken from its birth time make it the line of an earlier file that
// had the same inode number.
std::string ForgedLine(const std::filesystem::path& file, uid_t writer, size_t size, long long bornEarlier = 0) {
  struct statx info {};
  if (::statx(AT_FDCWD, file.c_str(), 0, STATX_INO | STATX_BTIME, &info) != 0) return {};
  info.stx_btime.tv_sec -= bornEarlier;
  char line[256];
  std::snprintf(line, sizeof line, "KV520 rewrite journal 1 dev=%llu ino=%llu birth=%lld.%09u generation=- size=%zu writer=%u\n",
                static_cast<unsigned long long>(makedev(info.stx_dev_major, info.stx_dev_minor)),
                static_cast<unsigned long long>(info.stx_ino), static_cast<long long>(info.stx_btime.tv_sec),
                info.stx_btime.tv_nsec, size, static_cast<unsigned>(writer));
  return line;
}

// What a file that took an earlier file's inode number finds beside it: a journal of the
// victim's, whose writer died rewriting the colleague's 0666 file, but made for the earlier
// file of that name and number (born a second before). This does not wait for the file
// system to hand the number out again, which another program may take first.
TEST_F(SharedImage, AJournalOfAnEarlierFileWithTheSameInodeNumberIsSetAside) {
  const auto pub = temp_.Path() / "pub";
  std::filesystem::create_directory(pub);
  ASSERT_EQ(::chown(pub.c_str(), kColleague, kColleague), 0);
  ASSERT_EQ(::chmod(pub.c_str(), 01777), 0);
  const auto file = pub / "c2.txt";
  std::ofstream(file) << "the colleague's later save";
  ASSERT_EQ(::chown(file.c_str(), kColleague, kColleague), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
  const std::string old = "OLD-CONTENT-0123456789";
  const auto journal = pub / ".c2.txt.5a5a5a5a.bak";
  ASSERT_EQ(AsVictim([&] {
              std::ofstream(journal) << ForgedLine(file, kVictim, old.size(), 1) << old;
              return ::chmod(journal.c_str(), 0644);  // readable by the file's readers, as a rewrite makes it
            }),
            0);
  std::string told;
  EXPECT_EQ(Telling(kColleague, told, [&] { return Succeeds(RecoverInterruptedRewrite(file), file); }), 0);
  EXPECT_EQ(Read(file), "the colleague's later save");
  EXPECT_NE(told.find("holds the old content of an earlier file named " + file.string() +
                      ", not of this one: it is set aside as "),
            std::string::npos)
      << told;
  EXPECT_TRUE(JournalsOf(file).empty());
  EXPECT_EQ(KeptIn(pub / ".c2.txt.5a5a5a5a.old"), old);
}

// The victim's 0600 image in a sticky folder open to all. The colleague puts at journal
// names beside it a link (also at the name an earlier kit derived from the inode number), a
// private file, a FIFO, a forged journal of their own, and a hard link to a group file of
// the victim's into which they wrote a forged journal in the victim's name; and a forged
// journal beside the victim's 0600 image in the group's folder, where the colleague may make
// files but not write that image. None of it blocks a read or a save, none of it is put into
// an image, and none of it is removed.
TEST_F(SharedImage, NothingPlantedAtAJournalsNameBlocksOrChangesAFile) {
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
  struct stat info {};
  ASSERT_EQ(::stat(mine.c_str(), &info), 0);
  const auto n = static_cast<uint64_t>(info.st_ino);
  char digits[16];
  std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>((n ^ (n >> 32)) & 0xFFFFFFFFu));
  const auto at = [&](const std::string& digits) { return pub / (".card.kvfs." + digits + ".bak"); };
  const std::string colleagues = "the colleague's content";
  const std::vector<std::filesystem::path> planted = {at(digits), at("0000000a"), at("0000000b"), at("0000000c"),
                                                      at("0000000d"), at("0000000e")};
  ASSERT_EQ(AsColleague([&] {
              std::error_code error;
              std::filesystem::create_symlink(mine, planted[0], error);
              std::filesystem::create_symlink("/etc/passwd", planted[1], error);
              std::ofstream(planted[2]) << ForgedLine(mine, kColleague, colleagues.size()) << colleagues;
              if (::chmod(planted[2].c_str(), 0600) != 0 || ::mkfifo(planted[3].c_str(), 0666) != 0) return 2;
              std::ofstream(planted[4]) << ForgedLine(mine, kColleague, colleagues.size()) << colleagues;
              std::ofstream(group, std::ios::binary | std::ios::trunc)
                  << ForgedLine(mine, kVictim, colleagues.size()) << colleagues;
              return ::link(group.c_str(), planted[5].c_str()) == 0 ? 0 : 3;
            }),
            0);
  const auto inGroup = shared_ / "own.kvfs";
  std::ofstream(inGroup) << "the victim's own";
  ASSERT_EQ(::chown(inGroup.c_str(), kVictim, kShared), 0);
  ASSERT_EQ(::chmod(inGroup.c_str(), 0600), 0);
  const auto forgedInGroup = shared_ / ".own.kvfs.0000000f.bak";
  ASSERT_EQ(AsColleague([&] {
              std::ofstream(forgedInGroup) << ForgedLine(inGroup, kColleague, colleagues.size()) << colleagues;
              return ::chmod(forgedInGroup.c_str(), 0660);
            }),
            0);
  std::string told;
  EXPECT_EQ(Telling(kVictim, told, [&] {
              if (Succeeds(RecoverInterruptedRewrite(mine), mine) != 0) return 1;
              if (Succeeds(RecoverInterruptedRewrite(inGroup), inGroup) != 0) return 2;
              return Succeeds(WriteSecretFileAtomically(mine, "saved"), mine);
            }),
            0);
  EXPECT_EQ(Read(mine), "saved");
  EXPECT_EQ(Read(inGroup), "the victim's own");
  EXPECT_TRUE(std::filesystem::exists(forgedInGroup));
  EXPECT_NE(told.find(forgedInGroup.string() + " (of user " + std::to_string(kColleague) +
                      "), which is not put back because its owner may not write the file"),
            std::string::npos)
      << told;
  for (const auto& p : planted) EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(p))) << p;
  EXPECT_EQ(KeptIn(group), colleagues);
  // The forged journals that name the victim's file are told of, not put back.
  EXPECT_NE(told.find(planted[4].string() + " (of user " + std::to_string(kColleague) +
                      "), which is not put back because its owner may not write the file"),
            std::string::npos)
      << told;
  EXPECT_NE(told.find(planted[5].string() + " (of user " + std::to_string(kVictim) +
                      "), which is not put back because it is not its writer's own file with one name"),
            std::string::npos)
      << told;
}

// A file-size limit (RLIMIT_FSIZE) below the new content's size, met half way through a
// rewrite in place: the save ends with "File too large" and the old content put back, not
// with the program killed by SIGXFSZ and the file half written.
TEST_F(SharedImage, AFileSizeLimitEndsARewriteInPlaceWithTheOldContentBack) {
  const std::string old = Pattern('o', 5000), fresh = Pattern('n', 20000);
  Reset(old);
  const int code = AsVictim([&] {
    const rlimit limit{12000, 12000};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    const AtomicWriteResult result = SaveBack(file_, fresh);
    std::fprintf(stderr, "%s\n", result.Message(file_).c_str());
    return result.failure == Failure::Write && result.error == EFBIG && result.backup.empty() ? 0 : 1;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Read(file_), old);
  ExpectOwnedAsBefore();
  EXPECT_EQ(Entries(), std::vector<std::string>{"card.kvfs"});
}

}  // namespace
