// Saves of files that several users share, played as real users: the colleague's
// group-shared image (0660, in a folder of the shared group) saved by the victim, who
// cannot give a new file the colleague's ownership, files in sticky folders open to all,
// files shared by ACL entries, and an owner outside the file's group. A kill at any step of
// a rewrite or of its put-back, a write and a restore that fail, a file-size limit, an image
// grown far beyond any card, rewrites at the same time, a later change by hand, names that
// share their start, a second mount, anything an outsider locks or plants: the file is
// always read old or new, never a mix, a later change is never undone, reading changes
// nothing, and only the file's writers, as the kernel judges them, can hold up its saves.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/evp.h>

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
using kv::platform::IniContent;
using kv::platform::IniFile;
using kv::platform::UserText;
using kv::platform::WriteSecretFileAtomically;
using kv::platform::testing::AsColleague;
using kv::platform::testing::AsOutsider;
using kv::platform::testing::AsVictim;
using kv::platform::testing::FileModeTrace;
using kv::platform::testing::SaveBack;
using kv::platform::testing::ScopedEnv;
using kv::platform::testing::UserProcess;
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

// The marks the kit's writers left on `file` (extended attributes "user.kv520.*").
size_t MarksOn(const std::filesystem::path& file) {
  char names[4096];
  const ssize_t length = ::listxattr(file.c_str(), names, sizeof names);
  size_t marks = 0;
  for (ssize_t at = 0; at < length; at += static_cast<ssize_t>(std::strlen(names + at)) + 1)
    marks += std::string_view(names + at).starts_with("user.kv520.");
  return marks;
}

// Runs `body` as `user` with the groups the tests play them with.
int As(uid_t user, const std::function<int()>& body) {
  return user == kVictim ? AsVictim(body) : user == kColleague ? AsColleague(body) : AsOutsider(body);
}

// Runs a body as some user (As, or a user with other groups), answering as InChild.
using Runner = std::function<int(const std::function<int()>&)>;

// `save` run by `as` with the folder of `file` traced, killed just before its first step of
// `kind` on the file itself, once its journal is in place. `reset` puts the files back as
// they were before each of the two runs (the first finds the step). Answers the kill run's end.
int KilledAt(const Runner& as, const std::filesystem::path& file, Kind kind, const std::function<void()>& reset,
             const std::function<bool()>& save) {
  reset();
  const int step = as([&] {
    FileModeTrace trace(file.parent_path());
    if (!save()) return 250;
    const auto steps = trace.Steps();
    for (size_t i = 0; i < steps.size() && i < 250; ++i)
      if (steps[i].kind == kind && steps[i].file == file.filename()) return static_cast<int>(i);
    return 251;
  });
  if (step >= 250) return -step;
  reset();
  return as([&] {
    FileModeTrace trace(file.parent_path());
    trace.KillBefore(static_cast<size_t>(step));
    (void)save();
    return 0;
  });
}

// KilledAt with `save` run as `user`.
int KilledAt(uid_t user, const std::filesystem::path& file, Kind kind, const std::function<void()>& reset,
             const std::function<bool()>& save) {
  return KilledAt([user](const std::function<int()>& body) { return As(user, body); }, file, kind, reset, save);
}

// A runner of bodies as `user` whose effective group, and only group, is `group`.
Runner AsMemberOf(uid_t user, gid_t group) {
  return [=](const std::function<int()>& body) {
    return kv::platform::testing::InChild(
        [&] { return kv::platform::testing::BecomeUser(user, group, {group}) ? body() : 125; });
  };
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

// A child's report of an update of `file` (as INI files are updated) that `edit` makes: 0,
// or 1 after printing why.
int Updates(const std::filesystem::path& file, const std::function<bool(IniFile&)>& edit) {
  std::string error;
  if (kv::platform::UpdateIniFile(file, IniContent::Shared, edit, &error)) return 0;
  std::fprintf(stderr, "%s\n", error.c_str());
  return 1;
}

// An update of `file` as `user` that sets `key` in [S] to `value`; 0, or 1 after printing why.
int Updated(uid_t user, const std::filesystem::path& file, const std::string& key, const std::string& value) {
  return As(user, [&] { return Updates(file, [&](IniFile& ini) { return ini.SetString("S", key, value); }); });
}

// An update of `file` as `user` that changes nothing: it takes its claim, and so settles
// what an interrupted rewrite left, and writes nothing. 0, or 1 after printing why.
int Settled(uid_t user, const std::filesystem::path& file) {
  return As(user, [&] { return Updates(file, [](IniFile&) { return true; }); });
}

// What `user` reads of `file` as the kit's programs read it, in `text`; 0, or 1 after
// printing why.
int ReadAs(const Runner& as, const std::filesystem::path& file, std::string& text) {
  kv::platform::testing::TempDir place;
  if (::chmod(place.Path().c_str(), 0777) != 0) return 2;
  const auto out = place.Path() / "read";
  const int code = as([&] {
    std::string error;
    const std::optional<IniFile> ini = kv::platform::LoadIniFile(file, &error);
    if (!ini) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    std::ofstream(out, std::ios::binary) << ini->Text();
    return 0;
  });
  text = Read(out);
  return code;
}
int ReadAs(uid_t user, const std::filesystem::path& file, std::string& text) {
  return ReadAs([user](const std::function<int()>& body) { return As(user, body); }, file, text);
}

// `entries` added to the file's access ACL by setfacl -m, as its owner or root does.
bool SetFacl(const std::filesystem::path& file, const std::string& entries) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execlp("setfacl", "setfacl", "-m", entries.c_str(), file.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid > 0 && kv::platform::testing::WaitForChild(pid) == 0;
}

// The names in `folder`, sorted.
std::vector<std::string> NamesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class SharedImage : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kv::platform::testing::IsRoot()) GTEST_SKIP() << kRootNeeded;
    shared_ = kv::platform::testing::MakeGroupFolder(temp_.Path(), "shared");
    file_ = shared_ / "card.kvfs";
    // A mark of the kit's writers is an extended attribute of the file they write.
    std::ofstream(file_) << "";
    const bool marks = ::setxattr(file_.c_str(), "user.kv520.probe", "0", 1, 0) == 0;
    std::filesystem::remove(file_);
    if (!marks) GTEST_SKIP() << "the file system of " << shared_ << " keeps no extended attributes";
  }

  // The folder holds only the colleague's image, with `content`.
  void Reset(const std::string& content, mode_t mode = 0660) {
    for (const auto& entry : std::filesystem::directory_iterator(shared_)) std::filesystem::remove(entry.path());
    std::ofstream(file_, std::ios::binary) << content;
    ASSERT_EQ(::chown(file_.c_str(), kColleague, kShared), 0);
    ASSERT_EQ(::chmod(file_.c_str(), mode), 0);
  }

  std::vector<std::string> Entries() const { return NamesIn(shared_); }

  // The image is still the colleague's, as shared as before, and no mark is left on it.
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
// journal): where the image is left a mix, its journal is there, the colleague reads the
// old content in its place, and the colleague's next change, whose claim settles the
// journal first, leaves the old or the new content and nothing beside the image. The image
// never loses its owner, group or mode.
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
  EXPECT_EQ(MarksOn(file_), 0u);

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
    std::string read;
    EXPECT_EQ(ReadAs(kColleague, file_, read), 0);
    EXPECT_TRUE(read == (left == fresh ? fresh : old)) << read.size() << " bytes read";
    EXPECT_EQ(Read(file_), left) << "the read changed the file";
    EXPECT_EQ(Settled(kColleague, file_), 0);
    EXPECT_EQ(Read(file_), left == fresh ? fresh : old);
    ExpectOwnedAsBefore();
    EXPECT_EQ(Entries(), std::vector<std::string>{"card.kvfs"});
    EXPECT_EQ(MarksOn(file_), 0u);
  }
  EXPECT_GT(mixes, 0) << "some step leaves a mix for the journal to undo";
}

// The colleague's change that puts back the victim's interrupted rewrite is itself killed
// before each of its steps in turn (putting the old content back a page at a time, from
// the end down, removing the journal): whatever it leaves is read as the old content, and
// the next change ends with the old content and nothing left beside the image.
TEST_F(SharedImage, AKillAtAnyStepOfAPutBackLeavesItForTheNextWriter) {
  const std::string old = Pattern('o', 200000), fresh = Pattern('n', 150000);
  const auto interrupted = [&] {
    ASSERT_EQ(KilledAt(kVictim, file_, Kind::Truncate, [&] { Reset(old); },
                       [&] { return static_cast<bool>(SaveBack(file_, fresh)); }),
              128 + SIGKILL);
  };
  const auto settle = [&](std::optional<size_t> killBefore) {
    return AsColleague([&] {
      FileModeTrace trace(shared_);
      if (killBefore) trace.KillBefore(*killBefore);
      if (Updates(file_, [](IniFile&) { return true; }) != 0) return 101;
      return static_cast<int>(std::min<size_t>(trace.Steps().size(), 100));
    });
  };
  interrupted();
  const int steps = settle(std::nullopt);
  ASSERT_GT(steps, 2);
  ASSERT_LT(steps, 100);
  EXPECT_EQ(Read(file_), old);
  for (int step = 0; step < steps; ++step) {
    SCOPED_TRACE("killed before step " + std::to_string(step));
    interrupted();
    ASSERT_EQ(settle(step), 128 + SIGKILL);
    std::string read;
    EXPECT_EQ(ReadAs(kVictim, file_, read), 0);
    EXPECT_TRUE(read == old) << read.size() << " bytes read";
    EXPECT_LT(settle(std::nullopt), 100) << "the next change succeeds";
    EXPECT_EQ(Read(file_), old);
    ExpectOwnedAsBefore();
    EXPECT_EQ(Entries(), std::vector<std::string>{"card.kvfs"});
  }
}

// Three of the victim's programs rewrite the colleague's image in place at the same time,
// again and again: they take turns, so each save succeeds and the last leaves one whole
// content, never a mix of two, and no claim, journal or mark is left.
TEST_F(SharedImage, RewritesInPlaceOfOneFileTakeTurns) {
  ScopedEnv limit(kv::platform::kLockTimeoutVariable, "60000");  // a slow machine is no failure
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
  EXPECT_EQ(MarksOn(file_), 0u);
}

// A claim is written by its writer alone (no write bit for others at any step), whatever
// the file's bits, so that only its writer can hold its write lock; a journal (and a claim,
// whose lock they must be able to ask after) may be read by exactly those who may read the
// file, whose content it holds (by its bits
// and its ACL, a user the ACL names with no right included), and by the file's owner, and
// written by nobody. Seen as each user tries it, after a rewrite killed with its journal
// in place.
TEST_F(SharedImage, AJournalIsReadByThoseWhoMayReadItsFileAndAClaimIsItsWritersAlone) {
  const struct {
    mode_t mode;
    std::string acl;
  } cases[] = {{0660, ""}, {0662, ""}, {0664, ""}, {0666, ""},
               {0660, "u:" + std::to_string(kOutsider) + ":r"}, {0664, "u:" + std::to_string(kOutsider) + ":-"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + c.acl);
    const auto reset = [&] {
      Reset("OLD CONTENT", c.mode);
      if (!c.acl.empty()) {
        ASSERT_TRUE(SetFacl(file_, c.acl));
      }
    };
    reset();
    EXPECT_EQ(AsVictim([&] {
                FileModeTrace trace(shared_);
                if (!SaveBack(file_, "new content", kv::platform::SavedContent::Ordinary)) return 1;
                int claims = 0;
                for (const auto& step : trace.Steps()) {
                  if (!step.file.ends_with(".lck")) continue;
                  ++claims;
                  if ((step.mode & 022) != 0) return 2;
                }
                return claims > 0 ? 0 : 3;
              }),
              0);
    ASSERT_EQ(KilledAt(kVictim, file_, Kind::Truncate, reset,
                       [&] { return static_cast<bool>(SaveBack(file_, "new", kv::platform::SavedContent::Ordinary)); }),
              128 + SIGKILL);
    const std::vector<std::filesystem::path> journals = JournalsOf(file_);
    ASSERT_EQ(journals.size(), 1u);
    for (const uid_t user : {kVictim, kColleague, kOutsider}) {
      const auto may = [&](const std::filesystem::path& p, int how) {
        return As(user, [&] { return ::access(p.c_str(), how) == 0 ? 0 : 1; }) == 0;
      };
      EXPECT_EQ(may(journals.front(), R_OK), may(file_, R_OK) || user == kColleague) << "read by " << user;
      EXPECT_FALSE(may(journals.front(), W_OK)) << "written by " << user;
    }
  }
}

// A program of `user` in the middle of a change of `file` that never ends, so holding its
// claim until the object goes; `claim` receives the claim's path (empty when the program
// did not start).
std::unique_ptr<UserProcess> HoldingAClaim(uid_t user, const std::filesystem::path& file,
                                           std::filesystem::path& claim) {
  auto program = std::make_unique<UserProcess>(user, [&](const auto& ready) {
    kv::platform::UpdateIniFile(file, IniContent::Shared, [&](IniFile&) {
      ready();
      for (;;) ::pause();
      return false;
    });
  });
  claim.clear();
  if (program->Started())
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
      if (entry.path().filename().string().ends_with(".lck")) claim = entry.path();
    }
  return program;
}

// The colleague's program holds its claim on a shared INI while other programs of the
// machine take and drop hundreds of locks all along, so that the kernel's table of all locks
// changes under every look at it. Each of the victim's 3000 updates, which do not wait,
// must see that claim live and give up: none may go ahead beside the colleague's.
TEST_F(SharedImage, ALiveClaimIsSeenLiveWhileOtherLocksComeAndGo) {
  ScopedEnv limit(kv::platform::kLockTimeoutVariable, "0");
  const auto file = shared_ / "count.ini";
  std::ofstream(file) << "[S]\nN=0\n";
  ASSERT_EQ(::chown(file.c_str(), kVictim, kShared), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0660), 0);
  std::filesystem::path claim;
  const auto colleague = HoldingAClaim(kColleague, file, claim);
  ASSERT_FALSE(claim.empty());
  // Locks taken after the claim's come before it in the kernel's table.
  const kv::platform::testing::TempDir lockFiles;
  const pid_t churn = ::fork();
  if (churn == 0) {
    std::vector<int> held;
    for (int i = 0; i < 400; ++i) {
      held.push_back(::open((lockFiles.Path() / std::to_string(i)).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
      if (held.back() < 0 || ::flock(held.back(), LOCK_EX) != 0) ::_exit(1);
    }
    for (unsigned next = 1;; next = next * 1103515245u + 12345u) {
      const int fd = held[(next >> 8) % held.size()];
      (void)::flock(fd, LOCK_UN);
      (void)::flock(fd, LOCK_EX);
    }
  }
  ASSERT_GT(churn, 0);
  const int wentAhead = AsVictim([&] {
    int ahead = 0;
    for (int attempt = 0; attempt < 3000; ++attempt) {
      std::string error;
      if (kv::platform::UpdateIniFile(file, IniContent::Shared, [](IniFile& ini) { return ini.SetString("S", "V", "1"); },
                                      &error))
        ++ahead;
      else if (error.find(" is changing it (its claim is " + claim.string()) == std::string::npos)
        return 101;  // given up for another reason
    }
    return std::min(ahead, 100);
  });
  ::kill(churn, SIGKILL);
  (void)kv::platform::testing::WaitForChild(churn);
  EXPECT_EQ(wentAhead, 0) << "updates went ahead beside a live claim";
  EXPECT_EQ(Read(file), "[S]\nN=0\n");
}

// An outsider who may read the colleague's 0664 image but not write it holds an flock on
// it, a POSIX read lock on it, and tries to open and lock every file made beside it (the
// claims and journals of a rewrite): the victim's rewrites in place go through, in the
// group's folder (2775) and in the colleague's sticky folder (1777). A program of the
// colleague, who may write the image, holds up a save while it changes the image, at most
// as long as the lock limit; the refusal names the colleague and the claim. Once that
// program is gone, its claim holds nothing up.
TEST_F(SharedImage, OnlyTheWritersOfAFileCanHoldUpItsSaves) {
  constexpr auto Ordinary = kv::platform::SavedContent::Ordinary;  // everyone may read the image
  ScopedEnv limit(kv::platform::kLockTimeoutVariable, "200");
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
      const UserProcess outsider(kOutsider, [&](const auto& ready) {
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
      const auto colleague = HoldingAClaim(kColleague, file, claim);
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
    EXPECT_EQ(MarksOn(file), 0u);
    // In the sticky folder the colleague's claim, which the victim may not remove, is left.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      EXPECT_TRUE(entry.path() == file || (folder == sticky && entry.path() == claim)) << entry.path();
  }
}

// The file's owner, who is no member of its group and cannot open the claims of those who
// write it as members, is kept out while such a writer's program lives: the kernel's table
// of locks tells, without opening the claim.
TEST_F(SharedImage, ALiveClaimKeepsOutAWriterWhoCannotOpenIt) {
  constexpr auto Ordinary = kv::platform::SavedContent::Ordinary;
  ScopedEnv limit(kv::platform::kLockTimeoutVariable, "200");
  const auto sticky = temp_.Path() / "pub";
  std::filesystem::create_directory(sticky);
  ASSERT_EQ(::chown(sticky.c_str(), kOutsider, kOutsider), 0);
  ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
  const auto file = sticky / "card.kvfs";
  std::ofstream(file) << "OLD CONTENT";
  ASSERT_EQ(::chown(file.c_str(), kOutsider, kShared), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0664), 0);
  std::filesystem::path claim;
  const auto colleague = HoldingAClaim(kColleague, file, claim);
  ASSERT_FALSE(claim.empty());
  EXPECT_EQ(AsOutsider([&] {
              const std::string message = SaveBack(file, "new content", Ordinary).Message(file);
              std::fprintf(stderr, "%s\n", message.c_str());
              return message.find("is changing it (its claim is " + claim.string() + ")") != std::string::npos ? 0 : 1;
            }),
            0);
  EXPECT_EQ(Read(file), "OLD CONTENT");
}

// The write fails half way (the image holds the new content and the old one's tail) and
// putting the old content back fails too: the message names the reason, the failed
// restore and the journal that keeps the old content. Readers then read the old content
// from the journal, and the next save of the image puts it back. When only the write fails,
// the old content is back at once.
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
                              "so it is kept in " + journals.front().string() + ": programs that read " +
                              file_.string() + " read it from there, and the next save of it puts it back"
                        : "cannot write " + file_.string() + ": Input/output error";
      return result.failure == Failure::Write && message == expected ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    const std::vector<std::filesystem::path> journals = JournalsOf(file_);
    ASSERT_EQ(journals.size(), c.journalKept ? 1u : 0u);
    if (c.journalKept) {
      EXPECT_EQ(KeptIn(journals.front()), old);
      const std::string left = Read(file_);
      EXPECT_NE(left, old) << "left half rewritten";
      if (c.nextIsASave) {
        EXPECT_EQ(AsVictim([&] { return Succeeds(SaveBack(file_, "third"), file_); }), 0);
      } else {
        std::string read;
        EXPECT_EQ(ReadAs(kColleague, file_, read), 0);
        EXPECT_EQ(read, old);
        EXPECT_EQ(Read(file_), left);
        EXPECT_EQ(Settled(kColleague, file_), 0);
      }
    }
    EXPECT_EQ(Read(file_), c.nextIsASave ? "third" : old);
    ExpectOwnedAsBefore();
    EXPECT_EQ(Entries(), std::vector<std::string>{"card.kvfs"});
    EXPECT_EQ(MarksOn(file_), 0u);
  }
}

// The colleague's image grown to 6 GiB (a sparse file: no disk is used): a save that would
// first copy it aside is refused at once with the sizes, and nothing is made beside it.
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

// A journal that a reader may not read makes the read fail with its owner and the reason:
// the colleague lets others read the image after the victim's rewrite was killed, and an
// outsider, who may read the image now but not the journal made before, is told that the
// image may be half written. The colleague's next change puts the old content back and
// says so.
TEST_F(SharedImage, AJournalTheReaderMayNotReadIsNamedWithItsOwnerAndTheReason) {
  ASSERT_EQ(::chmod(shared_.c_str(), 02775), 0);
  ASSERT_EQ(KilledAt(kVictim, file_, Kind::Truncate, [&] { Reset("OLD CONTENT", 0660); },
                     [&] { return static_cast<bool>(SaveBack(file_, "new", kv::platform::SavedContent::Ordinary)); }),
            128 + SIGKILL);
  ASSERT_EQ(::chmod(file_.c_str(), 0664), 0);
  const std::vector<std::filesystem::path> journals = JournalsOf(file_);
  ASSERT_EQ(journals.size(), 1u);
  const std::string journal = journals.front().string() + " (of " + UserText(kVictim) + ")";
  EXPECT_EQ(AsOutsider([&] {
              std::string error;
              if (kv::platform::LoadIniFile(file_, &error)) return 1;
              std::fprintf(stderr, "%s\n", error.c_str());
              return error == "cannot use " + file_.string() +
                                  ": a rewrite of it in place may have been interrupted, and its old content may be "
                                  "kept in " + journal + ", which cannot be read (Permission denied)"
                         ? 0
                         : 2;
            }),
            0);
  EXPECT_EQ(Read(file_), "new CONTENT");
  std::string told;
  EXPECT_EQ(Telling(kColleague, told, [&] { return Updates(file_, [](IniFile&) { return true; }); }), 0);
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
// a backup copied over the file, a shorter text written into it. The change is kept, the
// journal set aside as ".old" with the old content in it, and the colleague is told. A
// file renamed over it is another file: the journal is not its, and stays. In the group's
// folder and in the colleague's sticky folder; readers read what the writer then keeps.
TEST_F(SharedImage, AJournalIsPutBackOnlyWhileTheFileIsWhatTheInterruptedRewriteLeft) {
  const auto sticky = temp_.Path() / "pub";
  std::filesystem::create_directory(sticky);
  ASSERT_EQ(::chown(sticky.c_str(), kColleague, kColleague), 0);
  ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
  const std::string old = "OLD-CONTENT-0123456789", fresh = "NEW\nCONTENT", half = "NEW\nCONTENT-0123456789";
  enum class After { Nothing, InPlace, Renamed };
  enum class Journal { PutBack, Removed, SetAside, Left };
  const struct {
    const char* name;
    After after;
    std::string content;  // what the colleague puts there
    std::string left;     // what the file holds after the colleague's next change
    Journal journal;
  } cases[] = {
      {"as the kill left it", After::Nothing, "", old, Journal::PutBack},
      {"the new content", After::InPlace, fresh, fresh, Journal::Removed},
      {"the old content restored by hand", After::InPlace, old, old, Journal::Removed},
      {"a backup copied over it", After::InPlace, "[notes]\nfrom the backup of last week, longer than both\n",
       "[notes]\nfrom the backup of last week, longer than both\n", Journal::SetAside},
      {"a shorter text written into it", After::InPlace, "x=1\n", "x=1\n", Journal::SetAside},
      {"as long as the half written one", After::InPlace, "OLD-CONTENT-012345678X", "OLD-CONTENT-012345678X",
       Journal::SetAside},
      {"another file renamed over it", After::Renamed, "the owner's save", "the owner's save", Journal::Left},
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
      std::string read;
      EXPECT_EQ(ReadAs(kColleague, file, read), 0);
      EXPECT_EQ(read, c.left);
      std::string told;
      EXPECT_EQ(Telling(kColleague, told, [&] { return Updates(file, [](IniFile&) { return true; }); }), 0);
      EXPECT_EQ(Read(file), c.left);
      EXPECT_EQ(JournalsOf(file).size(), c.journal == Journal::Left ? 1u : 0u);
      std::string aside = journals.front().string();
      aside.replace(aside.size() - 4, 4, ".old");
      EXPECT_EQ(std::filesystem::exists(aside), c.journal == Journal::SetAside);
      if (c.journal == Journal::SetAside) {
        EXPECT_EQ(KeptIn(aside), old);
        EXPECT_NE(told.find("kv520: " + file.string() + " was changed after a rewrite of it in place was interrupted: "
                            "the change is kept, and the old content kept in " + journals.front().string() +
                            " (of " + UserText(kVictim) + ") is set aside as " + aside),
                  std::string::npos)
            << told;
      } else if (c.journal == Journal::PutBack) {
        EXPECT_NE(told.find("its old content is put back from"), std::string::npos) << told;
      } else {
        EXPECT_EQ(told, "");
      }
      EXPECT_EQ(MarksOn(file), 0u);
      // The next save goes ahead.
      EXPECT_EQ(AsColleague([&] { return Succeeds(kv::platform::WriteFileAtomically(file, "later"), file); }), 0);
      EXPECT_EQ(Read(file), "later");
    }
  }
}

// A power loss during the victim's rewrite in place can leave any 512-byte sector of the
// old or the new content at its place, where no kill leaves them so (the new content's end
// on disk, its start not): that file is read as the old content and put back by the next
// change. One sector that is neither is a later change, and is kept.
TEST_F(SharedImage, WhatAPowerLossLeavesIsPutBackAndNothingElse) {
  const std::string old(2048, 'o'), fresh(2048, 'n');
  for (const bool edited : {false, true}) {
    SCOPED_TRACE(edited ? "a sector of neither" : "sectors of both");
    ASSERT_EQ(KilledAt(kVictim, file_, Kind::Truncate, [&] { Reset(old); },
                       [&] { return static_cast<bool>(SaveBack(file_, fresh)); }),
              128 + SIGKILL);
    std::string left = old.substr(0, 1024) + fresh.substr(1024);
    if (edited) left[1500] = 'x';
    std::ofstream(file_, std::ios::binary | std::ios::trunc) << left;
    std::string read;
    EXPECT_EQ(ReadAs(kColleague, file_, read), 0);
    EXPECT_EQ(read, edited ? left : old);
    EXPECT_EQ(Settled(kColleague, file_), 0);
    EXPECT_EQ(Read(file_), edited ? left : old);
  }
}

// The colleague's image in the folder the group shares, reached through a FUSE mount
// (bindfs) that tells no birth time, as sshfs, SMB and NFS team folders do; where no FUSE
// mount can be made (no /dev/fuse, no bindfs), the folder itself with birth times hidden
// from the kit, a test double for such a file system. The test says which ran. The
// victim's rewrites in place save; one killed half way is read as its old content and put
// back by the colleague's next change, and a later change by hand is kept.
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
    std::string read;
    EXPECT_EQ(ReadAs(kColleague, file, read), 0);
    EXPECT_EQ(read, byHand ? "by hand" : old);
    std::string told;
    EXPECT_EQ(Telling(kColleague, told, [&] { return Updates(file, [](IniFile&) { return true; }); }), 0);
    EXPECT_EQ(Read(file), byHand ? "by hand" : old);
    EXPECT_NE(told.find(byHand ? "the change is kept" : "its old content is put back"), std::string::npos) << told;
    ExpectOwnedAsBefore();
  }
}

// Two files whose names share their first 241 bytes, which is all of a name that a
// journal's name carries: the rewrite of one is killed. A read and a save of the other
// leave that journal alone, for it is the mark on the first file that names it; the first
// one's next change puts it back.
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
  std::string told, read;
  EXPECT_EQ(ReadAs(kColleague, second, read), 0);
  EXPECT_EQ(read, "OLD CONTENT");
  EXPECT_EQ(Telling(kColleague, told, [&] { return Succeeds(SaveBack(second, "second's new"), second); }), 0);
  EXPECT_EQ(told, "");
  EXPECT_EQ(Read(first), "new CONTENT");
  const auto journals = [&] {
    return std::count_if(std::filesystem::directory_iterator(shared_), {},
                         [](const auto& entry) { return entry.path().filename().string().ends_with(".bak"); });
  };
  EXPECT_EQ(journals(), 1);
  EXPECT_EQ(ReadAs(kColleague, first, read), 0);
  EXPECT_EQ(read, "OLD CONTENT");
  EXPECT_EQ(Telling(kColleague, told, [&] { return Updates(first, [](IniFile&) { return true; }); }), 0);
  EXPECT_EQ(Read(first), "OLD CONTENT");
  EXPECT_EQ(Read(second), "second's new");
  EXPECT_NE(told.find("its old content is put back from"), std::string::npos) << told;
  EXPECT_EQ(Entries().size(), 2u);
}

// In the colleague's sticky folder the victim's rewrite in place of the colleague's 0666
// file is killed half way. The journal counts by the mark the victim could set while it
// could write the file, also once the colleague has taken that right back: it is read in
// the file's place and put back by the colleague's next change. A journal changed since it
// was made (its owner can always change it) counts no more: it is read past and never put
// back. One its owner made unreadable fails the read, with the reason, but holds up no
// writer: the colleague's next change keeps the file as it is and says so.
TEST_F(SharedImage, AJournalCountsAsItWasWhenItsWriterMarkedTheFile) {
  const auto pub = temp_.Path() / "pub";
  std::filesystem::create_directory(pub);
  ASSERT_EQ(::chown(pub.c_str(), kColleague, kColleague), 0);
  ASSERT_EQ(::chmod(pub.c_str(), 01777), 0);
  const auto file = pub / "c2.txt";
  const std::string old = "OLD-CONTENT-0123456789", half = "NEW\nCONTENT-0123456789";
  enum class Then { BitsChanged, Forged, MadeUnreadable };
  for (const Then then : {Then::BitsChanged, Then::Forged, Then::MadeUnreadable}) {
    SCOPED_TRACE(static_cast<int>(then));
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
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    ASSERT_EQ(AsVictim([&] {
                const std::string text = Read(journals.front());
                if (then == Then::MadeUnreadable) return ::chmod(journals.front().c_str(), 0600);
                if (then == Then::Forged && ::chmod(journals.front().c_str(), 0644) == 0)
                  std::ofstream(journals.front(), std::ios::binary | std::ios::trunc)
                      << text.substr(0, text.find('\n') + 1) << "EVIL" << text.substr(text.find('\n') + 5);
                return 0;
              }),
              0);
    std::string read, told;
    EXPECT_EQ(ReadAs(kColleague, file, read), then == Then::MadeUnreadable ? 1 : 0);
    EXPECT_EQ(read, then == Then::BitsChanged ? old : then == Then::Forged ? half : "");
    EXPECT_EQ(Telling(kColleague, told, [&] { return Updates(file, [](IniFile&) { return true; }); }), 0);
    EXPECT_EQ(Read(file), then == Then::BitsChanged ? old : half);
    EXPECT_EQ(told.find("put back") != std::string::npos, then == Then::BitsChanged) << told;
    EXPECT_EQ(told.find("which this user cannot read (Permission denied), so the file is kept as it is") !=
                  std::string::npos,
              then == Then::MadeUnreadable)
        << told;
    EXPECT_EQ(MarksOn(file), 0u) << "a mark left behind";
    EXPECT_EQ(ReadAs(kColleague, file, read), 0);
  }
}

// The victim's 0600 image in a sticky folder open to all. The colleague, who may not write
// it, puts beside it, at journal and claim names and at the name of an earlier kit's lock
// file: links, a FIFO, journals and claims in their own name (one claim held locked by a
// program of theirs that runs on), and a hard link to a group file of the victim's into
// which they wrote a journal; and a journal beside the victim's 0600 image in the group's
// folder, where the colleague may make files but not write that image. The colleague
// cannot mark either image. None of it blocks a read or a save, none of it is put into an
// image or told of, and none of it is removed.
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
  const std::string line = "KV520 journal 3 " + std::to_string(colleagues.size()) + " 0\n";
  const std::string mark = std::to_string(kColleague);  // what the colleague would mark a file with
  const std::vector<std::filesystem::path> planted = {
      at("0000000a", ".bak"), at("0000000b", ".lck"), at("0000000c", ".bak"), at("0000000d", ".bak"),
      at("0000000e", ".lck"), at("0000000f", ".lck"), at("00000010", ".bak"), pub / ".card.kvfs.lock"};
  ASSERT_EQ(AsColleague([&] {
              std::error_code error;
              std::filesystem::create_symlink(mine, planted[0], error);
              std::filesystem::create_symlink("/etc/passwd", planted[1], error);
              if (::mkfifo(planted[2].c_str(), 0666) != 0) return 2;
              std::ofstream(planted[3]) << line << colleagues;
              std::ofstream(planted[4]) << "";
              std::ofstream(planted[5]) << "";
              std::ofstream(group, std::ios::binary | std::ios::trunc) << line << colleagues;
              if (::link(group.c_str(), planted[6].c_str()) != 0) return 3;
              std::ofstream(planted[7]) << "";
              // The kernel lets nobody mark a file they may not write.
              if (::setxattr(mine.c_str(), "user.kv520.0000000d", mark.data(), mark.size(), 0) == 0) return 4;
              return ::chmod(planted[3].c_str(), 0644) | ::chmod(planted[4].c_str(), 0644) |
                     ::chmod(planted[7].c_str(), 0600);
            }),
            0);
  const UserProcess holder(kColleague, [&](const auto& ready) {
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
              std::ofstream(forgedInGroup) << line << colleagues;
              if (::setxattr(inGroup.c_str(), "user.kv520.0000000f", mark.data(), mark.size(), 0) == 0) return 4;
              return ::chmod(forgedInGroup.c_str(), 0660);
            }),
            0);
  std::string told;
  EXPECT_EQ(Telling(kVictim, told, [&] {
              for (const auto& file : {mine, inGroup}) {
                std::string error;
                const std::optional<IniFile> read = kv::platform::LoadIniFile(file, &error);
                if (!read || read->Text() != Read(file)) return 1;
              }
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
  EXPECT_EQ(MarksOn(file_), 0u);
}

// A user's update of a settings file not made yet, in a sticky folder open to all, is
// killed once its claim has a name. An outsider opens and locks every file beside it that
// they can: none of it is the user's claim, which is the user's alone, and the user's next
// update goes ahead, since a claim whose maker died holds nothing up.
TEST_F(SharedImage, AKilledClaimOnANewFileInAStickyFolderHoldsNothingUp) {
  ScopedEnv limit(kv::platform::kLockTimeoutVariable, "300");
  const auto pub = temp_.Path() / "pub";
  std::filesystem::create_directory(pub);
  ASSERT_EQ(::chmod(pub.c_str(), 01777), 0);
  const auto file = pub / "Tools.ini";
  ASSERT_EQ(AsVictim([&] {
              kv::platform::UpdateIniFile(file, IniContent::Shared, [](IniFile&) {
                ::raise(SIGKILL);
                return false;
              });
              return 0;
            }),
            128 + SIGKILL);
  ASSERT_EQ(NamesIn(pub).size(), 1u) << "the killed update's claim is left";
  const UserProcess outsider(kOutsider, [&](const auto& ready) {
    for (const auto& entry : std::filesystem::directory_iterator(pub)) {
      const int fd = ::open(entry.path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) ::flock(fd, LOCK_EX | LOCK_NB);  // held until killed
    }
    ready();
  });
  ASSERT_TRUE(outsider.Started());
  EXPECT_EQ(Updated(kVictim, file, "K", "V"), 0);
  EXPECT_EQ(kv::platform::GetProfileString(file, "S", "K", ""), "V");
}

// The file's owner is no member of its group; a colleague, who is, updates it and is killed
// before each step of the update in turn, in the owner's own group folder (2775). Whatever
// the kill left, the owner reads the file whole (the old text or the colleague's new one,
// never a mix) and updates it at once. In a sticky folder of the group open to all (3777),
// the colleague's update is refused before anything is made.
TEST_F(SharedImage, AColleaguesKilledUpdateNeverHoldsUpOrChangesTheOwnersFile) {
  ScopedEnv limit(kv::platform::kLockTimeoutVariable, "500");
  const auto own = temp_.Path() / "own", team = temp_.Path() / "team";
  for (const auto& [folder, owner, mode] :
       {std::tuple{own, kOutsider, mode_t{02775}}, std::tuple{team, uid_t{0}, mode_t{03777}}}) {
    std::filesystem::create_directory(folder);
    ASSERT_EQ(::chown(folder.c_str(), owner, kShared), 0);
    ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
  }
  const std::string old = "[S]\nA=" + std::string(3000, 'a') + "\nB=1\n", fresh = "[S]\nB=2\n";
  for (const auto& folder : {own, team}) {
    const auto file = folder / "Tools.ini";
    const auto reset = [&] {
      for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove(entry.path());
      std::ofstream(file, std::ios::binary) << old;
      ASSERT_EQ(::chown(file.c_str(), kOutsider, kShared), 0);
      ASSERT_EQ(::chmod(file.c_str(), 0664), 0);
    };
    // The colleague's update: A goes, B becomes 2. Its exit code: the number of steps it
    // took, or 101 when it failed.
    const auto update = [&](std::optional<size_t> killBefore) {
      return AsColleague([&] {
        FileModeTrace trace(folder);
        if (killBefore) trace.KillBefore(*killBefore);
        std::string error;
        if (!kv::platform::UpdateIniFile(
                file, IniContent::Shared,
                [](IniFile& ini) { return ini.DeleteKey("S", "A") && ini.SetString("S", "B", "2"); }, &error)) {
          std::fprintf(stderr, "%s\n", error.c_str());
          return 101;
        }
        return static_cast<int>(std::min<size_t>(trace.Steps().size(), 100));
      });
    };
    reset();
    const int steps = update(std::nullopt);
    if (folder == team) {
      // Another's file in a sticky folder that its owner does not own: the colleague's
      // update is refused before anything is made beside it, and the owner's goes ahead.
      EXPECT_EQ(steps, 101);
      EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"Tools.ini"});
      EXPECT_EQ(Updated(kOutsider, file, "C", "owner's"), 0);
      EXPECT_EQ(Read(file), old + "C=owner's\n");
      continue;
    }
    ASSERT_GT(steps, 2);
    ASSERT_LT(steps, 100);
    ASSERT_EQ(Read(file), fresh);
    for (int step = 0; step < steps; ++step) {
      SCOPED_TRACE(folder.filename().string() + ", killed before step " + std::to_string(step));
      reset();
      ASSERT_EQ(update(step), 128 + SIGKILL);
      std::string read;
      EXPECT_EQ(ReadAs(kOutsider, file, read), 0);
      EXPECT_TRUE(read == old || read == fresh) << read.size() << " bytes: " << read.substr(0, 40);
      EXPECT_EQ(Updated(kOutsider, file, "C", "owner's"), 0);
      const std::string now = Read(file);
      EXPECT_TRUE(now == old + "C=owner's\n" || now == fresh + "C=owner's\n") << now.size() << " bytes";
    }
  }
}

// A file its owner shares with a colleague by an ACL entry (user:colleague:rw on a 0644 file
// of the owner's own group): the colleague's rewrite in place, killed half way, is read by
// the owner and by others as the old content, never as the mix it left. In the owner's
// group folder (2775); and in the owner's sticky folder (1777), where the journal takes its
// writer's effective group, which the file does not name, and an outsider of that same
// group, who reads the file as others do, reads the journal as well.
TEST_F(SharedImage, AnAclWritersKilledRewriteIsReadAsTheOldContent) {
  const auto sticky = temp_.Path() / "pub";
  std::filesystem::create_directory(sticky);
  ASSERT_EQ(::chown(sticky.c_str(), kVictim, kVictim), 0);
  ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
  const gid_t common = kv::platform::testing::PlayedUserIds().foreign;
  const auto as = [](uid_t user) -> Runner { return [user](const auto& body) { return As(user, body); }; };
  const struct {
    std::filesystem::path folder;
    Runner writer;
    std::vector<Runner> readers;
  } cases[] = {
      {kv::platform::testing::MakeGroupFolder(temp_.Path(), "acl", 02775), as(kColleague),
       {as(kVictim), as(kOutsider)}},
      {sticky, AsMemberOf(kColleague, common), {as(kVictim), AsMemberOf(kOutsider, common)}},
  };
  const std::string old = "[S]\nA=" + std::string(3000, 'a') + "\n", fresh = "[S]\nA=new\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    const auto file = c.folder / "notes.ini";
    ASSERT_EQ(KilledAt(c.writer, file, Kind::Truncate,
                       [&] {
                         for (const auto& entry : std::filesystem::directory_iterator(c.folder))
                           std::filesystem::remove(entry.path());
                         std::ofstream(file, std::ios::binary) << old;
                         ASSERT_EQ(::chown(file.c_str(), kVictim, kVictim), 0);
                         ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
                         ASSERT_TRUE(SetFacl(file, "u:" + std::to_string(kColleague) + ":rw"));
                       },
                       [&] { return static_cast<bool>(SaveBack(file, fresh, kv::platform::SavedContent::Ordinary)); }),
              128 + SIGKILL);
    ASSERT_EQ(Read(file), fresh + old.substr(fresh.size())) << "left a mix";
    for (size_t reader = 0; reader < c.readers.size(); ++reader) {
      std::string read;
      EXPECT_EQ(ReadAs(c.readers[reader], file, read), 0) << "reader " << reader;
      EXPECT_EQ(read, old) << "read by reader " << reader;
    }
  }
}

// Two users who may write a file of a third only by ACL entries add one to a counter in it,
// 50 times each, at the same time: every addition that was reported done is in it.
TEST_F(SharedImage, TwoAclWritersAddingAtOnceLoseNothing) {
  ScopedEnv limit(kv::platform::kLockTimeoutVariable, "60000");  // a slow machine is no failure here
  const auto folder = temp_.Path() / "victims";
  std::filesystem::create_directory(folder);
  ASSERT_EQ(::chown(folder.c_str(), kVictim, kVictim), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
  const auto file = folder / "count.ini";
  std::ofstream(file) << "[S]\nN=0\n";
  ASSERT_EQ(::chown(file.c_str(), kVictim, kVictim), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  for (const uid_t writer : {kColleague, kOutsider}) ASSERT_TRUE(SetFacl(file, "u:" + std::to_string(writer) + ":rw"));
  constexpr int kAdds = 50;
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  std::vector<pid_t> writers;
  for (const uid_t writer : {kColleague, kOutsider}) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(start[1]);
      char go = 0;
      const std::vector<gid_t> groups =
          writer == kOutsider ? std::vector<gid_t>{writer} : std::vector<gid_t>{writer, kShared};
      if (!kv::platform::testing::BecomeUser(writer, writer, groups) || ::read(start[0], &go, 1) != 1) ::_exit(200);
      int done = 0;
      for (int add = 0; add < kAdds; ++add) {
        done += kv::platform::UpdateIniFile(file, IniContent::Shared, [](IniFile& ini) {
          return ini.SetString("S", "N", std::to_string(ini.GetInt("S", "N", 0) + 1));
        });
      }
      ::_exit(done);
    }
    writers.push_back(pid);
  }
  ::close(start[0]);
  ASSERT_EQ(::write(start[1], "gg", 2), 2);
  ::close(start[1]);
  int done = 0;
  for (const pid_t pid : writers) done += kv::platform::testing::WaitForChild(pid);
  EXPECT_EQ(done, 2 * kAdds);
  EXPECT_EQ(kv::platform::GetProfileInt(file, "S", "N", 0), static_cast<unsigned>(done));
}

// The owner's save of a file shared by an ACL entry replaces it by a new file: the new file
// keeps the ACL, and the colleague may still write it.
TEST_F(SharedImage, TheOwnersSaveKeepsTheFilesAcl) {
  const auto folder = temp_.Path() / "victims";
  std::filesystem::create_directory(folder);
  ASSERT_EQ(::chown(folder.c_str(), kVictim, kVictim), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
  const auto file = folder / "notes.ini";
  std::ofstream(file) << "[S]\nA=1\n";
  ASSERT_EQ(::chown(file.c_str(), kVictim, kShared), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  ASSERT_TRUE(SetFacl(file, "u:" + std::to_string(kOutsider) + ":rw"));
  ASSERT_EQ(Updated(kVictim, file, "A", "2"), 0);
  EXPECT_EQ(Read(file), "[S]\nA=2\n");
  EXPECT_GT(::getxattr(file.c_str(), "system.posix_acl_access", nullptr, 0), 0) << "the ACL is gone";
  EXPECT_EQ(Updated(kOutsider, file, "A", "3"), 0);
  EXPECT_EQ(Read(file), "[S]\nA=3\n");
}

// A 0646 file of the shared group: its members' class is r--, so a member, though others may
// write it, may not. That member's journals beside it (private, or one that the group may
// read) and a claim that member holds never block the owner's reads and saves, and nothing
// of theirs is put into the file.
TEST_F(SharedImage, AMemberWhoseClassMayOnlyReadCannotHoldUpOrChangeTheFile) {
  ScopedEnv limit(kv::platform::kLockTimeoutVariable, "300");
  const auto file = shared_ / "card.kvfs";
  const std::string content = "0123456789abcdef";
  std::ofstream(file) << content;
  ASSERT_EQ(::chown(file.c_str(), kVictim, kShared), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0646), 0);
  // A journal whose old content the overwrite would have left half written into the file.
  const std::string evil = "EVIL" + content.substr(4), planted = content.substr(0, 4) + "xxxxxxxxxxxx";
  const auto plant = [&](const char* digits, mode_t mode) {
    const auto name = shared_ / (std::string(".card.kvfs.") + digits + ".bak");
    std::ofstream(name, std::ios::binary)
        << "KV520 journal 3 " << evil.size() << " " << planted.size() << "\n" << evil << planted;
    const std::string mark = std::to_string(kColleague) + " " + std::string(64, '0');
    // The kernel lets the member mark no file the member may not write.
    if (::setxattr(file.c_str(), (std::string("user.kv520.") + digits).c_str(), mark.data(), mark.size(), 0) == 0)
      return 8;
    return ::chmod(name.c_str(), mode);
  };
  ASSERT_EQ(AsColleague([&] {
              if (::access(file.c_str(), W_OK) == 0) return 9;  // the kernel lets the member read only
              return plant("0000000a", 0600) | plant("0000000b", 0640);
            }),
            0);
  const UserProcess member(kColleague, [&](const auto& ready) {
    const auto claim = shared_ / ".card.kvfs.0000000c.lck";
    std::ofstream(claim) << "";
    const int fd = ::open(claim.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::chmod(claim.c_str(), 0600) != 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
    ready();
  });
  ASSERT_TRUE(member.Started());
  std::string read;
  EXPECT_EQ(ReadAs(kVictim, file, read), 0);
  EXPECT_EQ(read, content);
  EXPECT_EQ(AsVictim([&] { return Succeeds(WriteSecretFileAtomically(file, "saved"), file); }), 0);
  EXPECT_EQ(Read(file), "saved");
}

// The colleague saves "A=2 B=2" over the victim's "A=1 B=1" in place and is killed once the
// journal is out, the file still old; the victim then writes "A=1 B=2" into it by hand. No
// kill or power loss leaves that text, so it is the victim's edit: read as it is, and kept
// by the next save, which sets the journal aside.
TEST_F(SharedImage, AHandEditAfterAKilledSaveIsKept) {
  const auto file = shared_ / "notes.ini";
  ASSERT_EQ(KilledAt(kColleague, file, Kind::Write,
                     [&] {
                       for (const auto& entry : std::filesystem::directory_iterator(shared_))
                         std::filesystem::remove(entry.path());
                       std::ofstream(file) << "A=1 B=1";
                       ASSERT_EQ(::chown(file.c_str(), kVictim, kShared), 0);
                       ASSERT_EQ(::chmod(file.c_str(), 0660), 0);
                     },
                     [&] {
                       return static_cast<bool>(SaveBack(file, "A=2 B=2", kv::platform::SavedContent::Ordinary));
                     }),
            128 + SIGKILL);
  ASSERT_EQ(Read(file), "A=1 B=1");
  ASSERT_EQ(JournalsOf(file).size(), 1u);
  ASSERT_EQ(AsVictim([&] { return std::ofstream(file, std::ios::trunc) << "A=1 B=2" ? 0 : 1; }), 0);
  std::string read;
  EXPECT_EQ(ReadAs(kVictim, file, read), 0);
  EXPECT_EQ(read, "A=1 B=2");
  std::string told;
  EXPECT_EQ(Telling(kVictim, told, [&] {
              return Succeeds(kv::platform::WriteFileAtomically(file, Read(file) + " C=3"), file);
            }),
            0);
  EXPECT_EQ(Read(file), "A=1 B=2 C=3");
  EXPECT_NE(told.find("the change is kept"), std::string::npos) << told;
  EXPECT_TRUE(JournalsOf(file).empty());
}

// Reading never changes a file: after the colleague's rewrite in place of the victim's file
// is killed half way, the victim, who may write the file, reads its old content, and the
// file, its journal and everything else beside it stay as the kill left them.
TEST_F(SharedImage, AReadChangesNothing) {
  const auto file = shared_ / "notes.ini";
  const std::string old = "[S]\nA=" + std::string(3000, 'a') + "\n", fresh = "[S]\nA=new\n";
  ASSERT_EQ(KilledAt(kColleague, file, Kind::Truncate,
                     [&] {
                       for (const auto& entry : std::filesystem::directory_iterator(shared_))
                         std::filesystem::remove(entry.path());
                       std::ofstream(file, std::ios::binary) << old;
                       ASSERT_EQ(::chown(file.c_str(), kVictim, kShared), 0);
                       ASSERT_EQ(::chmod(file.c_str(), 0660), 0);
                     },
                     [&] { return static_cast<bool>(SaveBack(file, fresh, kv::platform::SavedContent::Ordinary)); }),
            128 + SIGKILL);
  const std::string left = Read(file);
  const std::vector<std::string> names = NamesIn(shared_);
  for (const uid_t reader : {kVictim, kColleague}) {
    std::string read;
    EXPECT_EQ(ReadAs(reader, file, read), 0);
    EXPECT_EQ(read, old);
    EXPECT_EQ(Read(file), left);
    EXPECT_EQ(NamesIn(shared_), names);
  }
}

// A mark names its journal by eight hex digits beside the file. One whose digits spell a
// path ("/../../e", through a folder ".card.kvfs." made beside the file) names no journal,
// however well a file it leads to fits: the reader reads the file as it is.
TEST_F(SharedImage, AMarkWhoseDigitsSpellAPathNamesNoJournal) {
  const std::string old(16, 'A'), fresh(16, 'B'), left = fresh.substr(0, 8) + old.substr(8);
  const auto outside = temp_.Path() / "e.bak";
  const std::string journal = "KV520 journal 3 16 16\n" + old + fresh;
  std::ofstream(outside, std::ios::binary) << journal;
  std::ofstream(file_, std::ios::binary) << left;
  std::filesystem::create_directory(shared_ / ".card.kvfs.");
  for (const auto& made : {outside, file_, shared_ / ".card.kvfs."}) ASSERT_EQ(::chown(made.c_str(), kVictim, kShared), 0);
  ASSERT_EQ(::chmod(outside.c_str(), 0644), 0);
  ASSERT_EQ(::chmod(file_.c_str(), 0660), 0);
  unsigned char sum[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  ASSERT_EQ(EVP_Digest(journal.data(), journal.size(), sum, &length, EVP_sha256(), nullptr), 1);
  const std::string mark = std::to_string(kVictim) + " " + kv::platform::HexText(sum, length);
  ASSERT_EQ(::setxattr(file_.c_str(), "user.kv520./../../e", mark.data(), mark.size(), 0), 0);
  std::string read;
  EXPECT_EQ(ReadAs(kColleague, file_, read), 0);
  EXPECT_EQ(read, left);
}

// A reader beside a live save: the colleague rewrites the victim's file in place again and
// again, its content alternately longer and shorter, while the victim reads it all along;
// on the group's folder itself, and through two FUSE mounts (bindfs) of it, as two sshfs
// clients of one server are, whose locks do not reach each other (where no FUSE mount can
// be made, that part is skipped and the test says so). Every read is one save's whole
// content, none fails, and the reader changes nothing: every save lands whole.
TEST_F(SharedImage, AReaderBesideALiveSaveReadsOneWholeContentAndUndoesNothing) {
  struct Mount {
    std::filesystem::path at;
    bool on = false;
    ~Mount() {
      if (on) ::umount2(at.c_str(), MNT_DETACH);
    }
  } mounts[2]{{temp_.Path() / "reader"}, {temp_.Path() / "saver"}};
  for (auto& mount : mounts) {
    std::filesystem::create_directory(mount.at);
    if (::access("/dev/fuse", R_OK | W_OK) != 0) continue;
    const pid_t bindfs = ::fork();
    if (bindfs == 0) {
      ::execlp("bindfs", "bindfs", shared_.c_str(), mount.at.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    mount.on = bindfs > 0 && kv::platform::testing::WaitForChild(bindfs) == 0;
  }
  const auto file = shared_ / "card.kvfs";
  constexpr size_t kSize = 100000;
  constexpr int kSaves = 150;
  const auto whole = [&](const std::string& text) {
    return (text.size() == kSize || text.size() == kSize / 2) && text == Pattern(text[1], text.size());
  };
  for (const bool throughMounts : {false, true}) {
    SCOPED_TRACE(throughMounts ? "through two mounts" : "on the folder itself");
    if (throughMounts && !(mounts[0].on && mounts[1].on)) {
      std::printf("[   NOTE   ] skipped the part through two FUSE mounts: bindfs could not mount here\n");
      continue;
    }
    const auto read = throughMounts ? mounts[0].at / file.filename() : file;
    const auto saved = throughMounts ? mounts[1].at / file.filename() : file;
    std::ofstream(file, std::ios::binary | std::ios::trunc) << Pattern('a', kSize);
    ASSERT_EQ(::chown(file.c_str(), kVictim, kShared), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0660), 0);
    kv::platform::testing::TempDir place;
    ASSERT_EQ(::chmod(place.Path().c_str(), 0777), 0);
    const auto log = place.Path() / "bad reads";
    {
      const UserProcess reader(kVictim, [&](const auto& ready) {
        std::ofstream bad(log);
        ready();
        for (;;) {
          std::string error;
          const std::optional<IniFile> ini = kv::platform::LoadIniFile(read, &error);
          if (!ini) bad << error << std::endl;
          if (ini && !whole(ini->Text())) bad << "a mix of " << ini->Text().size() << " bytes" << std::endl;
        }
      });
      ASSERT_TRUE(reader.Started());
      EXPECT_EQ(AsColleague([&] {
                  int bad = 0;
                  for (int save = 0; save < kSaves; ++save) {
                    const std::string content =
                        Pattern(static_cast<char>('b' + save % 20), save % 2 == 0 ? kSize / 2 : kSize);
                    const AtomicWriteResult result = SaveBack(saved, content);
                    if (!result) std::fprintf(stderr, "%s\n", result.Message(saved).c_str());
                    if (!result || Read(file) != content) ++bad;
                  }
                  return bad;
                }),
                0);
    }
    const std::string bad = Read(log);
    EXPECT_EQ(bad, "") << std::count(bad.begin(), bad.end(), '\n') << " reads failed or were mixes";
  }
}

// A save or an update that will be refused (the user may not write the file, or the secret
// it would hold would be readable by others) publishes no claim first: nothing is made
// beside the file.
TEST_F(SharedImage, ASaveThatIsRefusedMakesNothingBesideTheFile) {
  const auto file = shared_ / "Tools.ini";
  std::ofstream(file) << "[S]\nA=1\n";
  ASSERT_EQ(::chown(file.c_str(), kColleague, kShared), 0);
  for (const auto& [mode, content] :
       {std::pair{mode_t{0644}, IniContent::Shared}, std::pair{mode_t{0664}, IniContent::Settings}}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(::inotify_add_watch(watch, shared_.c_str(), IN_CREATE | IN_MOVED_TO), 0);
    EXPECT_EQ(AsVictim([&] {
                const auto edit = [](IniFile& ini) { return ini.SetString("S", "A", "2"); };
                return kv::platform::UpdateIniFile(file, content, edit) ? 1 : 0;
              }),
              0);
    char events[4096];
    EXPECT_LT(::read(watch, events, sizeof events), 0) << "something was made beside the file";
    ::close(watch);
    EXPECT_EQ(Read(file), "[S]\nA=1\n");
  }
}

// Messages: a folder the user may not search gives "Permission denied"; a file the user may
// write in a folder where they may not make files is refused in one line that says why.
TEST_F(SharedImage, AFolderThatCannotBeUsedIsNamedWithTheReason) {
  const auto closed = temp_.Path() / "closed", fixed = temp_.Path() / "fixed";
  std::filesystem::create_directory(closed);
  std::filesystem::create_directory(fixed);
  ASSERT_EQ(::chmod(closed.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(fixed.c_str(), 0711), 0);
  for (const auto& folder : {closed, fixed}) {
    std::ofstream(folder / "Tools.ini") << "[S]\nA=1\n";
    ASSERT_EQ(::chmod((folder / "Tools.ini").c_str(), 0666), 0);
  }
  kv::platform::testing::TempDir place;
  ASSERT_EQ(::chmod(place.Path().c_str(), 0777), 0);
  const auto messages = place.Path() / "messages";
  ASSERT_EQ(AsVictim([&] {
              std::ofstream out(messages);
              for (const auto& folder : {closed, fixed}) {
                const auto file = folder / "Tools.ini";
                std::string error;
                kv::platform::UpdateIniFile(
                    file, IniContent::Shared, [](IniFile& ini) { return ini.SetString("S", "A", "2"); }, &error);
                out << error << "\n" << kv::platform::WriteFileAtomically(file, "x").Message(file) << "\n";
              }
              return 0;
            }),
            0);
  const std::string told = Read(messages);
  const auto at = [&](const std::filesystem::path& file) {
    return "cannot read " + file.string() + ": Permission denied\ncannot open " + file.string() +
           " for writing: Permission denied\n";
  };
  EXPECT_EQ(told.substr(0, at(closed / "Tools.ini").size()), at(closed / "Tools.ini")) << told;
  const std::string second = told.substr(std::min(told.size(), at(closed / "Tools.ini").size()));
  EXPECT_EQ(std::count(second.begin(), second.end(), '\n'), 2) << second;
  EXPECT_NE(second.find("its folder " + fixed.string() + " is not writable for this user (Permission denied)"),
            std::string::npos)
      << second;
  EXPECT_EQ(Read(fixed / "Tools.ini"), "[S]\nA=1\n");
}

// An outsider who may write another file of the victim's (by an ACL entry) links it in at a
// claim's name beside the victim's Tools.ini, which the outsider may not write, and holds it
// locked: a file others may open is no claim, so the victim's update goes ahead.
TEST_F(SharedImage, AFileOthersMayOpenAtAClaimsNameHoldsNothingUp) {
  ScopedEnv limit(kv::platform::kLockTimeoutVariable, "300");
  const auto pub = temp_.Path() / "pub";
  std::filesystem::create_directory(pub);
  ASSERT_EQ(::chmod(pub.c_str(), 01777), 0);
  const auto file = pub / "Tools.ini", lent = pub / "lent.txt";
  for (const auto& path : {file, lent}) {
    std::ofstream(path) << "[S]\nA=1\n";
    ASSERT_EQ(::chown(path.c_str(), kVictim, kVictim), 0);
  }
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  ASSERT_EQ(::chmod(lent.c_str(), 0600), 0);
  ASSERT_TRUE(SetFacl(lent, "u:" + std::to_string(kOutsider) + ":rw"));
  const UserProcess outsider(kOutsider, [&](const auto& ready) {
    const auto claim = pub / ".Tools.ini.0000abcd.lck";
    const int fd = ::link(lent.c_str(), claim.c_str()) == 0 ? ::open(claim.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
    ready();
  });
  ASSERT_TRUE(outsider.Started());
  EXPECT_EQ(Updated(kVictim, file, "A", "2"), 0);
  EXPECT_EQ(kv::platform::GetProfileString(file, "S", "A", ""), "2");
}

// Two users add a key each to a shared INI not made yet, in the group's folder (umask 002):
// the colleague has read it (missing) and is still changing it when the victim's update,
// which does not wait for a claim on a file not made yet, makes it. The colleague's save
// then replaces nothing: it is refused and says why, and the victim's key stays.
TEST_F(SharedImage, AnUpdateOfAFileNotMadeYetNeverReplacesOneMadeSince) {
  const auto file = shared_ / "new.ini";
  int reading[2], going[2];
  ASSERT_EQ(::pipe(reading), 0);
  ASSERT_EQ(::pipe(going), 0);
  kv::platform::testing::TempDir place;
  ASSERT_EQ(::chmod(place.Path().c_str(), 0777), 0);
  const auto told = place.Path() / "told";
  const pid_t colleague = ::fork();
  if (colleague == 0) {
    ::close(reading[0]);
    ::close(going[1]);
    ::umask(002);
    if (!kv::platform::testing::BecomeUser(kColleague, kColleague, {kColleague, kShared})) ::_exit(100);
    std::string error;
    const bool done = kv::platform::UpdateIniFile(
        file, IniContent::Shared,
        [&](IniFile& ini) {
          char byte = 0;
          (void)!::write(reading[1], "r", 1);
          (void)!::read(going[0], &byte, 1);  // until the victim is done
          return ini.SetString("S", "K1", "1");
        },
        &error);
    std::ofstream(told) << error;
    ::_exit(done ? 0 : 1);
  }
  ::close(reading[1]);
  ::close(going[0]);
  char byte = 0;
  ASSERT_EQ(::read(reading[0], &byte, 1), 1);
  EXPECT_EQ(As(kVictim,
               [&] {
                 ::umask(002);
                 return Updates(file, [](IniFile& ini) { return ini.SetString("S", "K2", "2"); });
               }),
            0);
  ::close(going[1]);
  EXPECT_EQ(kv::platform::testing::WaitForChild(colleague), 1);
  EXPECT_EQ(Read(told), "cannot open " + file.string() + " for writing: it is no longer the file that was read: "
                                                         "another file, of " +
                            UserText(kVictim) + ", has been put at its name since, so nothing was written");
  EXPECT_EQ(Read(file), "[S]\nK2=2\n");
}

// A private key saved over the victim's own key file, whose ACL still names the colleague
// though its mask keeps that entry asleep (the file is 0600 again): replaced (the victim is
// in the file's group) or rewritten in place (the victim is not), the key keeps no entry of
// the old ACL, which a later chmod g+r would wake.
TEST_F(SharedImage, APrivateKeyKeepsNoEntryOfTheOldAcl) {
  const auto folder = temp_.Path() / "victims";
  std::filesystem::create_directory(folder);
  ASSERT_EQ(::chown(folder.c_str(), kVictim, kVictim), 0);
  const auto file = folder / "key.pem";
  for (const gid_t group : {kVictim, kv::platform::testing::PlayedUserIds().foreign}) {
    SCOPED_TRACE(group == kVictim ? "replaced" : "rewritten in place");
    std::filesystem::remove(file);
    std::ofstream(file) << "the old key";
    ASSERT_EQ(::chown(file.c_str(), kVictim, group), 0);
    ASSERT_TRUE(SetFacl(file, "u:" + std::to_string(kColleague) + ":r"));
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    EXPECT_EQ(AsVictim([&] {
                ::umask(022);
                return Succeeds(WriteSecretFileAtomically(file, "KEY", kv::platform::SecretFileMode::OwnerOnly), file);
              }),
              0);
    EXPECT_EQ(Read(file), "KEY");
    EXPECT_LT(::getxattr(file.c_str(), "system.posix_acl_access", nullptr, 0), 0) << "the old ACL is kept";
  }
}

// The victim's program that saves holds locks on files of another file system (a tmpfs of
// its own) with every inode number but that of another program's live claim, so also the
// number of its own claim: the kernel's table shows a lock of its own on that number there
// too. Its claim's file system is still told right, and the other claim still keeps it out.
TEST_F(SharedImage, ALockOnAnotherFileSystemNeverStandsForTheClaimsOwn) {
  ScopedEnv limit(kv::platform::kLockTimeoutVariable, "300");
  const auto here = temp_.Path() / "here", there = temp_.Path() / "there";
  struct Mounted {
    std::vector<std::filesystem::path> at;
    ~Mounted() {
      for (const auto& path : at) ::umount2(path.c_str(), MNT_DETACH);
    }
  } mounted;
  for (const auto& folder : {here, there}) {
    std::filesystem::create_directory(folder);
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "mode=1777") != 0)
      GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    mounted.at.push_back(folder);
  }
  const auto file = here / "Tools.ini";
  std::ofstream(file) << "[S]\nA=1\n";
  ASSERT_EQ(::chown(file.c_str(), kVictim, kVictim), 0);
  std::filesystem::path held;
  const auto holder = HoldingAClaim(kVictim, file, held);
  struct stat claim {};
  ASSERT_EQ(::stat(held.c_str(), &claim), 0);
  std::string told;
  EXPECT_EQ(Telling(kVictim, told, [&] {
              std::vector<kv::platform::UniqueFd> decoys;
              for (int i = 0; i < 2000; ++i) {
                decoys.emplace_back(::open((there / std::to_string(i)).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
                struct stat info {};
                if (!decoys.back() || ::fstat(decoys.back().Get(), &info) != 0) return 2;
                if (info.st_ino != claim.st_ino && ::flock(decoys.back().Get(), LOCK_EX) != 0) return 3;
              }
              return Updates(file, [](IniFile& ini) { return ini.SetString("S", "A", "2"); });
            }),
            1);
  EXPECT_NE(told.find("another program of " + UserText(kVictim) + " is changing it"), std::string::npos) << told;
  EXPECT_EQ(Read(file), "[S]\nA=1\n");
}

// The victim's rewrite in place of the colleague's image is killed half way; while the
// victim's next change reads the journal to settle it, the colleague renames the image away
// and puts another file at its name. That file is no file the journal was made for: the
// victim's save leaves the journal and its mark as they are, with the image renamed away,
// and goes into the file now at the name.
TEST_F(SharedImage, AFileSwappedInWhileAJournalIsSettledIsNotJudgedByIt) {
  const std::string old = Pattern('o', 8 << 20), fresh = Pattern('n', 6 << 20);
  ASSERT_EQ(KilledAt(kVictim, file_, Kind::Truncate, [&] { Reset(old); },
                     [&] { return static_cast<bool>(SaveBack(file_, fresh, kv::platform::SavedContent::Ordinary)); }),
            128 + SIGKILL);
  const std::vector<std::filesystem::path> journals = JournalsOf(file_);
  ASSERT_EQ(journals.size(), 1u);
  const auto away = shared_ / "card.kvfs.away", swapped = shared_ / "swapped";
  std::ofstream(swapped) << "the colleague's other file";
  ASSERT_EQ(::chown(swapped.c_str(), kColleague, kShared), 0);
  ASSERT_EQ(::chmod(swapped.c_str(), 0660), 0);
  const UserProcess colleague(kColleague, [&](const auto& ready) {
    const int watch = ::inotify_init1(IN_CLOEXEC);
    if (watch < 0 || ::inotify_add_watch(watch, shared_.c_str(), IN_OPEN) < 0) ::_exit(1);
    ready();
    alignas(inotify_event) char events[4096];
    for (;;) {
      const ssize_t got = ::read(watch, events, sizeof events);
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        if (event->len > 0 && journals.front().filename() == event->name) {
          if (::rename(file_.c_str(), away.c_str()) != 0 || ::rename(swapped.c_str(), file_.c_str()) != 0) ::_exit(2);
          for (;;) ::pause();
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  });
  ASSERT_TRUE(colleague.Started());
  EXPECT_EQ(AsVictim([&] { return Succeeds(kv::platform::WriteFileAtomically(file_, "third"), file_); }), 0);
  EXPECT_EQ(Read(file_), "third");
  EXPECT_EQ(JournalsOf(file_), journals) << "the journal was judged by another file";
  EXPECT_EQ(MarksOn(away), 1u);
  EXPECT_EQ(Read(away), fresh + old.substr(fresh.size()));
}

}  // namespace
