// Atomic file replacement: new content lands whole; a failure (a full disk, a read-only or
// odd target) keeps the old file and leaves no temporary file; modes and links are kept.
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/file_mode_trace.h"
#include "platform/testing/other_users.h"
#include "platform/testing/save_back.h"
#include "platform/unique_fd.h"
#include "platform/testing/temp_dir.h"

namespace {

using kv::platform::ChooseSaveWay;
using kv::platform::FileFacts;
using kv::platform::FolderFacts;
using kv::platform::MayFollowLink;
using kv::platform::SavedContent;
using kv::platform::SaveWay;
using kv::platform::SecretFileMode;
using kv::platform::WriterFacts;
using kv::platform::WriteFileAtomically;
using kv::platform::WriteSecretFileAtomically;
using kv::platform::WriteSecretFileAtomicallyAt;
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

using kv::platform::testing::AsColleague;
using kv::platform::testing::AsVictim;
using kv::platform::testing::InChild;
using kv::platform::testing::kColleague;
using kv::platform::testing::kForeign;
using kv::platform::testing::kRootNeeded;
using kv::platform::testing::kShared;
using kv::platform::testing::kVictim;
using kv::platform::testing::SaveBack;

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

// A write into a folder held open lands in that folder, even after it was renamed away and
// another took its name: through a descriptor for reading or one that only names the
// folder, and through a link relative to it.
TEST(AtomicFile, AWriteIntoAnOpenFolderStaysInItWhenTheFolderIsSwapped) {
  for (const int openFlags : {O_RDONLY, O_PATH}) {
    SCOPED_TRACE(openFlags == O_PATH ? "O_PATH" : "O_RDONLY");
    kv::platform::testing::TempDir temp;
    const auto folder = temp.Path() / "kv520", checked = temp.Path() / "kv520.checked";
    std::filesystem::create_directory(folder);
    std::ofstream(folder / "KV520.ini") << "old";
    std::filesystem::create_symlink("KV520.ini", folder / "link.ini");
    const kv::platform::UniqueFd fd(::open(folder.c_str(), openFlags | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(fd);
    std::filesystem::rename(folder, checked);
    std::filesystem::create_directory(folder);
    std::ofstream(folder / "KV520.ini") << "other";

    ASSERT_TRUE(WriteSecretFileAtomicallyAt(fd.Get(), folder / "KV520.ini", "new"));
    EXPECT_EQ(Read(checked / "KV520.ini"), "new");
    ASSERT_TRUE(WriteSecretFileAtomicallyAt(fd.Get(), folder / "link.ini", "linked"));
    EXPECT_EQ(Read(checked / "KV520.ini"), "linked");
    EXPECT_TRUE(std::filesystem::is_symlink(checked / "link.ini"));
    EXPECT_EQ(EntriesIn(checked), 2u);
    EXPECT_EQ(Read(folder / "KV520.ini"), "other");
    EXPECT_EQ(EntriesIn(folder), 1u);
  }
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

// A secret is never written into a file that others may read: at every write into the
// temporary file its bits are the owner's alone, whatever the target's bits or the umask.
// It gets its final bits just before the rename, so that the rename is the one step that
// commits: a new file is 0600, an existing one keeps its own bits, a private key is 0600
// whatever the target's bits were.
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
    // The new content's rename, the last but the save's claim going.
    const auto rename = std::find_if(steps.rbegin(), steps.rend(), [](const FileModeTrace::Step& step) {
      return step.kind == FileModeTrace::Step::Kind::Rename;
    });
    ASSERT_NE(rename, steps.rend()) << "the content was renamed into place";
    EXPECT_EQ(rename->mode, c.after) << "the final bits come before the rename";
    EXPECT_TRUE(std::all_of(steps.rbegin(), rename, [](const FileModeTrace::Step& step) {
      return step.kind == FileModeTrace::Step::Kind::Unlink && step.file.ends_with(".lck");
    }));
    for (const auto& step : steps) {
      EXPECT_NE(step.file, "secret.pri") << "never written in place";
      if (step.kind == FileModeTrace::Step::Kind::Write) {
        EXPECT_EQ(step.mode, 0600u) << step.file;
      }
    }
    EXPECT_EQ(Read(file), std::string(3000, 'k'));
    EXPECT_EQ(ModeOf(file), c.after);
    EXPECT_EQ(EntriesIn(temp.Path()), 1u);
  }
}


struct Owner {
  uid_t uid;
  gid_t gid;
  bool operator==(const Owner&) const = default;
};

Owner OwnerOf(const std::filesystem::path& p) {
  struct stat info {};
  return ::lstat(p.c_str(), &info) == 0 ? Owner{info.st_uid, info.st_gid} : Owner{~0u, ~0u};
}

std::string Describe(const kv::platform::AtomicWriteResult& result, const std::filesystem::path& p) {
  return result ? std::string("saved") : result.Message(p);
}

// A link in a folder that others may write in (its group or others may, or it is another
// user's) could make the writer overwrite a file of the planter's choice, such as the
// writer's ~/.profile, with an image and its PINs: it is followed only when it is the
// writer's own or root's. Played as real users: the victim saves through links that the
// colleague, the victim or root made, as the file itself or as a folder on the way.
TEST(AtomicFile, LinksWhereOthersMayWriteAreFollowedOnlyWhenTheWritersOrRoots) {
  const struct {
    const char* name;
    uid_t folderOwner;
    gid_t folderGroup;
    mode_t folderMode;
    uid_t linkOwner;
    bool followed;
  } cases[] = {
      {"a colleague's link in a group-shared folder", 0, kShared, 02770, kColleague, false},
      {"a colleague's link in a sticky folder open to all", 0, 0, 01777, kColleague, false},
      {"a colleague's link in a folder open to all", 0, 0, 0777, kColleague, false},
      {"the colleague's link in the colleague's own folder", kColleague, kColleague, 0755, kColleague, false},
      {"the victim's own link in a group-shared folder", 0, kShared, 02770, kVictim, true},
      {"root's link in a group-shared folder", 0, kShared, 02770, 0, true},
      {"a colleague's link in a folder only root may write in", 0, 0, 0755, kColleague, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MayFollowLink(c.linkOwner, {c.folderOwner, c.folderMode | S_IFDIR}, kVictim), c.followed);
  }
  if (!kv::platform::testing::IsRoot()) GTEST_SKIP() << kRootNeeded;

  for (const auto& c : cases) {
    for (const bool onTheWay : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (onTheWay ? ", a folder on the way" : ", the file itself"));
      kv::platform::testing::TempDir temp;
      ASSERT_EQ(::chmod(temp.Path().c_str(), 0755), 0);
      const auto home = temp.Path() / "home";  // the victim's
      std::filesystem::create_directory(home);
      const auto profile = home / ".profile";
      std::ofstream(profile) << "the victim's own";
      ASSERT_EQ(::chown(home.c_str(), kVictim, kVictim), 0);
      ASSERT_EQ(::chown(profile.c_str(), kVictim, kVictim), 0);
      const auto pub = temp.Path() / "pub";
      std::filesystem::create_directory(pub);
      ASSERT_EQ(::chown(pub.c_str(), c.folderOwner, c.folderGroup), 0);
      ASSERT_EQ(::chmod(pub.c_str(), c.folderMode), 0);
      // The image's name is made the link, or the folder on its way is.
      const auto link = onTheWay ? pub / "images" : pub / "card.kvfs";
      std::filesystem::create_symlink(onTheWay ? home : profile, link);
      ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
      const auto image = onTheWay ? link / ".profile" : link;

      for (const bool secret : {false, true}) {
        const int code = AsVictim([&] {
          const auto result = secret ? WriteSecretFileAtomically(image, "pins") : WriteFileAtomically(image, "image");
          if (result) return 0;
          const std::string message = result.Message(image);
          std::fprintf(stderr, "%s\n", message.c_str());
          return result.failure == Failure::Open &&
                         message.find(link.string() + " is a link of another user in a folder that others may write "
                                                      "in") != std::string::npos
                     ? 1
                     : 2;
        });
        EXPECT_EQ(code, c.followed ? 0 : 1) << (secret ? "a secret" : "ordinary content");
      }
      EXPECT_EQ(Read(profile), c.followed ? "pins" : "the victim's own");
      EXPECT_TRUE(std::filesystem::is_symlink(link));
      EXPECT_EQ(EntriesIn(pub), 1u);
      EXPECT_EQ(EntriesIn(home), 1u);
    }
  }
}

// The victim's group-shared image (0660) in a group-shared folder, saved by the victim and
// killed before each step of the save in turn: the file is always the old one or the new
// one, each with its owner, group and mode, for the colleague to read. The new file gets
// its final bits before the rename, so no step after the rename is left to be killed at;
// the temporary file a kill leaves is removed by the next save.
TEST(AtomicFile, AKillAtAnyStepLeavesTheOldOrTheNewFileWithItsMode) {
  if (!kv::platform::testing::IsRoot()) GTEST_SKIP() << kRootNeeded;
  kv::platform::testing::TempDir temp;
  const auto shared = kv::platform::testing::MakeGroupFolder(temp.Path(), "shared");
  const auto file = shared / "card.kvfs";
  const std::string old = "the old image", fresh(5000, 'n');
  const auto reset = [&] {
    for (const auto& entry : std::filesystem::directory_iterator(shared)) std::filesystem::remove(entry.path());
    std::ofstream(file) << old;
    return ::chown(file.c_str(), kVictim, kShared) == 0 && ::chmod(file.c_str(), 0660) == 0;
  };
  // The child's exit code: the number of steps the save took, 0 when the content was not
  // written at 0600 and the mode given before the file got a name, 101 when it failed.
  const auto save = [&](std::optional<size_t> killBefore) {
    return AsVictim([&] {
      FileModeTrace trace(shared);
      if (killBefore) trace.KillBefore(*killBefore);
      if (!WriteSecretFileAtomically(file, fresh)) return 101;
      const auto steps = trace.Steps();
      using Kind = FileModeTrace::Step::Kind;
      // The save's claim (which nobody else may write) comes first and goes last; the new
      // content's rename comes with its bits.
      bool writing = false, moded = false, renamed = false, ordered = true;
      for (const auto& step : steps) {
        writing = writing || step.kind == Kind::Write;
        if (!writing || step.file.ends_with(".lck")) {
          ordered = ordered && (step.mode & 022) == 0 && (step.kind == Kind::Unlink || !renamed);
          continue;
        }
        if (step.kind == Kind::Write) ordered = ordered && !moded && step.mode == 0600;
        if (step.kind == Kind::Chmod) moded = true;
        if (step.kind == Kind::Link || step.kind == Kind::Rename) ordered = ordered && moded;
        if (step.kind == Kind::Rename) renamed = step.mode == 0660;
      }
      ordered = ordered && renamed;
      return ordered ? static_cast<int>(std::min<size_t>(steps.size(), 100)) : 0;
    });
  };
  ASSERT_TRUE(reset());
  const int steps = save(std::nullopt);
  ASSERT_GT(steps, 0) << "the mode is given just before the rename";
  ASSERT_LT(steps, 100);
  for (int step = 0; step < steps; ++step) {
    SCOPED_TRACE("killed before step " + std::to_string(step));
    ASSERT_TRUE(reset());
    EXPECT_EQ(save(step), 128 + SIGKILL);
    const std::string now = Read(file);
    EXPECT_TRUE(now == old || now == fresh) << now.size() << " bytes";
    EXPECT_EQ(ModeOf(file), 0660u);
    EXPECT_EQ(OwnerOf(file), (Owner{kVictim, kShared}));
  }
  // A writer killed after its file got a name left that file: the next save removes it.
  EXPECT_GE(save(std::nullopt), steps);
  EXPECT_EQ(EntriesIn(shared), 1u);
}

// Another user who watches a folder (inotify) and locks every file made in it cannot hold
// up a save there, whether the temporary file is made without a name (it has one only
// once it is whole and locked) or, on a file system without such files, under a name: it
// is made private (0600), so that user cannot even open it, and its lock is taken without
// waiting. A program of the writer's own uid can take a named one first: that name is given
// up for another, and the save never waits (at worst, after many names, it says so).
TEST(AtomicFile, AFirstSaveNeverWaitsForALockAnotherTakes) {
  if (!kv::platform::testing::IsRoot()) GTEST_SKIP() << kRootNeeded;
  constexpr int kSaves = 50;
  const struct {
    const char* name;
    uid_t racer;
    bool named;  // temporary files under a name
    bool allSaved;
  } cases[] = {
      {"the colleague races", kColleague, false, true},
      {"the colleague races named files", kColleague, true, true},
      {"a program of the victim's races", kVictim, false, true},
      {"a program of the victim's races named files", kVictim, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kv::platform::testing::TempDir temp;
    const auto shared = kv::platform::testing::MakeGroupFolder(temp.Path(), "shared");
    std::optional<kv::platform::testing::UserProcess> racer;
    racer.emplace(c.racer,
                  [&](const auto& ready) { kv::platform::testing::LockEveryFileMadeIn(shared, ready); });
    ASSERT_TRUE(racer->Started());
    // The child's exit code: how many saves succeeded, or 100 when one failed otherwise than
    // by running out of names.
    const int saved = AsVictim([&] {
      FileModeTrace trace(shared);
      if (c.named) trace.RefuseFilesWithoutName();
      int done = 0;
      for (int i = 0; i < kSaves; ++i) {
        const auto result = WriteFileAtomically(shared / ("out" + std::to_string(i) + ".bin"), "converted");
        if (!result && result.error != EEXIST) return 100;
        done += static_cast<bool>(result);
      }
      return done;
    });
    racer.reset();  // killed: its locks go
    ASSERT_LE(saved, kSaves) << "no save waited, and none failed for another reason";
    if (c.allSaved) {
      EXPECT_EQ(saved, kSaves);
    }
    kv::platform::RemoveLeftoverTemporaryFiles(shared);  // names a racer took
    EXPECT_EQ(EntriesIn(shared), static_cast<size_t>(saved));
  }
}

// A planted link to the planter's own file, which everyone may read: the writer's secrets
// never reach it, neither through the link nor, where the name is the planter's file, into it.
TEST(AtomicFile, ASecretNeverGoesIntoAFileAnotherUserPlanted) {
  if (!kv::platform::testing::IsRoot()) GTEST_SKIP() << kRootNeeded;
  kv::platform::testing::TempDir temp;
  const auto pub = temp.Path() / "pub";
  std::filesystem::create_directory(pub);
  ASSERT_EQ(::chmod(pub.c_str(), 01777), 0);
  const auto bait = pub / "bait";
  std::ofstream(bait) << "";
  ASSERT_EQ(::chown(bait.c_str(), kColleague, kColleague), 0);
  ASSERT_EQ(::chmod(bait.c_str(), 0666), 0);
  const auto card = pub / "card.kvfs";
  std::filesystem::create_symlink(bait, card);
  ASSERT_EQ(::lchown(card.c_str(), kColleague, kColleague), 0);

  EXPECT_FALSE(WriteSecretFileAtomically(card, "pins"));  // through the planted link
  EXPECT_FALSE(WriteSecretFileAtomically(bait, "pins"));  // into the planted file itself
  EXPECT_FALSE(WriteFileAtomically(bait, "text"));        // nor anything else into it
  EXPECT_EQ(Read(bait), "");
  EXPECT_EQ(OwnerOf(bait), (Owner{kColleague, kColleague}));
  EXPECT_EQ(EntriesIn(pub), 2u);
}

// Temporary names carry at most as much of the target's name as fits NAME_MAX, so every
// name the file system allows can be saved, new and over an existing file.
TEST(AtomicFile, NamesUpToTheLongestTheFileSystemAllowsAreSaved) {
  const std::string threeBytes = "\xe5\x8d\xa1";  // a Chinese character in UTF-8
  std::string wide;
  while (wide.size() + threeBytes.size() <= 255) wide += threeBytes;
  const std::string names[] = {std::string(241, 'a'), std::string(242, 'b'), std::string(250, 'c'),
                               std::string(250, 'd') + ".kvfs", wide, "x"};
  for (const auto& name : names) {
    SCOPED_TRACE(name.size());
    kv::platform::testing::TempDir temp;
    const auto file = temp.Path() / name;
    for (const char* content : {"first", "second"}) {
      const auto result = WriteSecretFileAtomically(file, content);
      ASSERT_TRUE(result) << Describe(result, file);
      EXPECT_EQ(Read(file), content);
    }
    EXPECT_EQ(EntriesIn(temp.Path()), 1u);
  }
}

// A FIFO, a device or a folder is refused by its type at once: no open waits for a reader,
// and nothing is written into it or beside it.
TEST(AtomicFile, FilesThatAreNotRegularAreRefusedAtOnce) {
  kv::platform::testing::TempDir temp;
  const auto fifo = temp.Path() / "card.kvfs";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto link = temp.Path() / "link.kvfs";
  std::filesystem::create_symlink("/dev/null", link);
  for (const auto& target : {fifo, link, std::filesystem::path("/dev/null")}) {
    SCOPED_TRACE(target);
    const int code = InChild([&] {
      const auto result = WriteSecretFileAtomically(target, "pins");
      if (result || result.failure != Failure::Open) return 1;
      return result.Message(target).find("not a regular file") != std::string::npos ? 0 : 2;
    });
    EXPECT_EQ(code, 0);
  }
  EXPECT_EQ(EntriesIn(temp.Path()), 2u);
}

// Which way a save takes with an existing file so that the file keeps its owner and group.
TEST(AtomicFile, TheSaveWayKeepsOwnerAndGroup) {
  const FolderFacts privateFolder{kVictim, S_IFDIR | 0755};
  const FolderFacts groupFolder{0, S_IFDIR | 02770};
  const FolderFacts tmp{0, S_IFDIR | 01777};
  const FolderFacts othersTmp{kColleague, S_IFDIR | 01777};
  const WriterFacts victim{kVictim, {kVictim, kShared}};
  const WriterFacts root{0, {0}};
  const struct {
    const char* name;
    FileFacts file;
    FolderFacts folder;
    WriterFacts writer;
    SavedContent content;
    SaveWay way;
  } cases[] = {
      {"own file, own group", {kVictim, kVictim, 0644}, privateFolder, victim, SavedContent::Secret, SaveWay::Replace},
      {"own file, a group of the writer's", {kVictim, kShared, 0640}, groupFolder, victim, SavedContent::Ordinary,
       SaveWay::Replace},
      {"own file, a group the writer is not in", {kVictim, kForeign, 0640}, privateFolder, victim,
       SavedContent::Ordinary, SaveWay::InPlace},
      {"own file in /tmp", {kVictim, kVictim, 0600}, tmp, victim, SavedContent::PrivateKey, SaveWay::Replace},
      {"another's group-shared image", {kColleague, kShared, 0660}, groupFolder, victim, SavedContent::Secret,
       SaveWay::InPlace},
      {"another's file, ordinary content", {kColleague, kShared, 0666}, groupFolder, victim, SavedContent::Ordinary,
       SaveWay::InPlace},
      {"another's file that everyone may read, a secret", {kColleague, kShared, 0664}, groupFolder, victim,
       SavedContent::Secret, SaveWay::RefuseSecret},
      {"another's file, a private key", {kColleague, kShared, 0660}, groupFolder, victim, SavedContent::PrivateKey,
       SaveWay::RefuseSecret},
      {"another's file in /tmp", {kColleague, kShared, 0660}, tmp, victim, SavedContent::Ordinary,
       SaveWay::RefuseSharedFolder},
      {"the /tmp owner's file there", {kColleague, kShared, 0660}, othersTmp, victim, SavedContent::Secret,
       SaveWay::InPlace},
      {"root saves another's file", {kColleague, kShared, 0660}, groupFolder, root, SavedContent::Secret,
       SaveWay::Replace},
      {"root saves another's file in /tmp", {kColleague, kColleague, 0666}, tmp, root, SavedContent::Ordinary,
       SaveWay::RefuseSharedFolder},
      {"root saves another's file that everyone may read, a secret", {kColleague, kColleague, 0644}, groupFolder, root,
       SavedContent::Secret, SaveWay::RefuseSecret},
      {"root's own file of any group", {0, kForeign, 0640}, privateFolder, root, SavedContent::Secret,
       SaveWay::Replace},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChooseSaveWay(c.file, c.folder, c.writer, c.content, true), c.way);
  }
}

// A secret goes into another user's file only when that is the file it was read from:
// one put at the name beforehand may be there to receive it.
TEST(AtomicFile, ASecretGoesIntoAnothersFileOnlyWhenItWasReadFromIt) {
  const FolderFacts groupFolder{0, S_IFDIR | 02770};
  const FolderFacts othersTmp{kColleague, S_IFDIR | 01777};
  const WriterFacts victim{kVictim, {kVictim, kShared}};
  const WriterFacts root{0, {0}};
  const struct {
    const char* name;
    FileFacts file;
    FolderFacts folder;
    WriterFacts writer;
    SavedContent content;
    SaveWay unread;
    SaveWay read;
  } cases[] = {
      {"another's group-shared image", {kColleague, kShared, 0660}, groupFolder, victim, SavedContent::Secret,
       SaveWay::RefuseSecret, SaveWay::InPlace},
      {"root and another's image", {kColleague, kShared, 0660}, groupFolder, root, SavedContent::Secret,
       SaveWay::RefuseSecret, SaveWay::Replace},
      {"the /tmp owner's file there", {kColleague, kShared, 0600}, othersTmp, victim, SavedContent::Secret,
       SaveWay::RefuseSecret, SaveWay::InPlace},
      {"another's file, ordinary content", {kColleague, kShared, 0660}, groupFolder, victim, SavedContent::Ordinary,
       SaveWay::InPlace, SaveWay::InPlace},
      {"the writer's own file", {kVictim, kShared, 0660}, groupFolder, victim, SavedContent::Secret, SaveWay::Replace,
       SaveWay::Replace},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChooseSaveWay(c.file, c.folder, c.writer, c.content, false), c.unread);
    EXPECT_EQ(ChooseSaveWay(c.file, c.folder, c.writer, c.content, true), c.read);
  }
}

// The same, for real files of other users: a member of a file's group saves it (replaced
// or rewritten in place), and the file keeps owner, group, mode and no leftovers beside it.
TEST(AtomicFile, SavingASharedFileKeepsItsOwnerAndGroup) {
  if (!kv::platform::testing::IsRoot()) GTEST_SKIP() << kRootNeeded;
  const struct {
    const char* name;
    Owner file;
    mode_t mode;
    uid_t writer;
    std::vector<gid_t> writerGroups;  // the first is the effective group
    SavedContent content;
    bool saved;
    mode_t after;
  } cases[] = {
      {"a member saves another's group-shared image", {kColleague, kShared}, 0660, kVictim, {kVictim, kShared},
       SavedContent::Secret, true, 0660},
      {"the owner saves, in a group of theirs", {kVictim, kShared}, 0640, kVictim, {kVictim, kShared},
       SavedContent::Ordinary, true, 0640},
      {"the owner saves, in a group not theirs", {kVictim, kForeign}, 0660, kVictim, {kVictim}, SavedContent::Secret,
       true, 0660},
      {"the owner saves a private key, in a group not theirs", {kVictim, kForeign}, 0640, kVictim, {kVictim},
       SavedContent::PrivateKey, true, 0600},
      {"root saves another's image", {kColleague, kShared}, 0660, 0, {0}, SavedContent::Secret, true, 0660},
      {"a member's secret for another's world-readable file", {kColleague, kShared}, 0664, kVictim, {kVictim, kShared},
       SavedContent::Secret, false, 0664},
      {"a member's private key for another's file", {kColleague, kShared}, 0660, kVictim, {kVictim, kShared},
       SavedContent::PrivateKey, false, 0660},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kv::platform::testing::TempDir temp;
    ASSERT_EQ(::chmod(temp.Path().c_str(), 0777), 0);
    const auto file = temp.Path() / "shared.kvfs";
    std::ofstream(file) << "old";
    ASSERT_EQ(::chown(file.c_str(), c.file.uid, c.file.gid), 0);
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    const int code = InChild([&] {
      if (!kv::platform::testing::BecomeUser(c.writer, c.writerGroups.front(), c.writerGroups)) return 10;
      // As a program saves a file it read.
      const auto result = SaveBack(file, "new content", c.content);
      if (!result) std::fprintf(stderr, "%s\n", result.Message(file).c_str());
      return static_cast<bool>(result) ? 0 : 1;
    });
    EXPECT_EQ(code, c.saved ? 0 : 1);
    EXPECT_EQ(Read(file), c.saved ? "new content" : "old");
    EXPECT_EQ(OwnerOf(file), c.file);
    EXPECT_EQ(ModeOf(file), c.after);
    EXPECT_EQ(EntriesIn(temp.Path()), 1u);
  }
}

// A writer killed half way leaves its temporary file (a full copy, perhaps of secrets).
// The next save of the same file removes those whose writer is gone, and leaves alone a
// live writer's, other files' and the user's own. A ".bak" file is never removed unread:
// one that is no journal of the file as it is now stays.
TEST(AtomicFile, TheNextSaveRemovesTemporaryFilesOfWritersThatAreGone) {
  for (const std::string& target : {std::string("card.kvfs"), std::string(250, 'k')}) {
    SCOPED_TRACE(target.size());
    kv::platform::testing::TempDir temp;
    const auto file = temp.Path() / target;
    ASSERT_TRUE(WriteSecretFileAtomically(file, "old"));
    const std::string carried = target.substr(0, 241);
    const auto gone = temp.Path() / ("." + carried + ".0badc0de.tmp");
    const auto otherBackup = temp.Path() / ("." + carried + ".0badc0de.bak");
    const auto live = temp.Path() / ("." + carried + ".12ab34cd.tmp");
    const auto killed = temp.Path() / ("." + carried + ".5eed5eed.tmp");
    const std::filesystem::path kept[] = {temp.Path() / ".other.kvfs.0badc0de.tmp", temp.Path() / "notes.tmp",
                                          temp.Path() / ("." + carried + ".0BADC0DE.tmp")};
    for (const auto& p : {gone, otherBackup, live, killed}) std::ofstream(p) << "half";
    for (const auto& p : kept) std::ofstream(p) << "the user's";

    // A live writer holds its temporary file locked; so does one in another process until
    // that process is killed.
    kv::platform::UniqueFd liveFd(::open(live.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(::flock(liveFd.Get(), LOCK_EX), 0);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t writer = ::fork();
    if (writer == 0) {
      const int fd = ::open(killed.c_str(), O_RDONLY);
      if (fd >= 0 && ::flock(fd, LOCK_EX) == 0) (void)!::write(ready[1], "k", 1);
      ::pause();
      ::_exit(0);
    }
    ::close(ready[1]);
    char signal = 0;
    ASSERT_EQ(::read(ready[0], &signal, 1), 1);
    ::close(ready[0]);

    ASSERT_TRUE(WriteSecretFileAtomically(file, "new"));
    EXPECT_FALSE(std::filesystem::exists(gone));
    EXPECT_TRUE(std::filesystem::exists(otherBackup));
    EXPECT_TRUE(std::filesystem::exists(live));
    EXPECT_TRUE(std::filesystem::exists(killed)) << "its writer is still alive";
    for (const auto& p : kept) EXPECT_TRUE(std::filesystem::exists(p)) << p;

    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    ASSERT_TRUE(WriteSecretFileAtomically(file, "newer"));
    EXPECT_FALSE(std::filesystem::exists(killed));
    EXPECT_TRUE(std::filesystem::exists(live));
    EXPECT_EQ(Read(file), "newer");

    // What a program cleaning its own folder at start removes: every abandoned one.
    liveFd.Reset();
    EXPECT_EQ(kv::platform::RemoveLeftoverTemporaryFiles(temp.Path()), 2);  // the live one's and the other file's
    EXPECT_TRUE(std::filesystem::exists(temp.Path() / "notes.tmp"));
  }
}

}  // namespace
