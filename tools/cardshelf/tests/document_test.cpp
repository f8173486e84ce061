// The document: new, open, save, the save prompt and the recent-file list.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <optional>
#include <random>
#include <vector>

#include <fstream>
#include <iterator>

#include "cardshelf/document.h"
#include "cardshelf/recent_files.h"
#include "platform/testing/file_mode_trace.h"
#include "platform/testing/other_users.h"
#include "platform/testing/settings_folder_cases.h"
#include "platform/testing/temp_dir.h"
#include "platform/user_accounts.h"
#include "scripted_user.h"

namespace kv::cardshelf {
namespace {

using testing::ScriptedUser;

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class DocumentTest : public ::testing::Test {
 protected:
  platform::testing::TempDir dir_{"cardshelf-doc-"};
  ScriptedUser user_;
  CCardshelfDoc doc_{user_};
  std::string Path(const char* name) { return (dir_.Path() / name).string(); }
};

TEST_F(DocumentTest, NewDocumentIsAnEmptyRootNamedNewKvVfs) {
  int replaced = 0;
  doc_.imageReplaced = [&] { ++replaced; };
  ASSERT_TRUE(doc_.OnNewDocument());
  ASSERT_NE(theVfs, nullptr);
  EXPECT_EQ(replaced, 1);
  EXPECT_EQ(doc_.GetTitle(), "NewKvVfs");
  EXPECT_FALSE(doc_.IsModified());
  EXPECT_EQ(theVfs->GetRoot()->GetId(), 0x3F00);
  EXPECT_EQ(theVfs->GetRoot()->GetFreeSize(), 61886u);
  EXPECT_EQ(theVfs->GetFirstEntry(), nullptr);
  doc_.OnCloseDocument();
  EXPECT_EQ(theVfs, nullptr);
}

TEST_F(DocumentTest, SaveAndOpenRoundTripAndFeedTheRecentFiles) {
  std::vector<std::string> used;
  doc_.fileUsed = [&](const std::string& path) { used.push_back(path); };
  doc_.OnNewDocument();
  ASSERT_EQ(theVfs->CreateFolder(0x0001, 2048), KV520::VFS_OK);
  doc_.SetModifiedFlag();
  ASSERT_TRUE(doc_.OnSaveDocument(Path("a.kvfs")));
  EXPECT_FALSE(doc_.IsModified());
  EXPECT_EQ(doc_.GetTitle(), "a.kvfs");

  doc_.OnNewDocument();
  EXPECT_EQ(theVfs->FindFolder(0x0001), nullptr);
  ASSERT_TRUE(doc_.OnOpenDocument(Path("a.kvfs")));
  EXPECT_NE(theVfs->FindFolder(0x0001), nullptr);
  EXPECT_EQ(used, (std::vector<std::string>{Path("a.kvfs"), Path("a.kvfs")}));
}

// The image library's text, and where it does not say why, the file and the reason.
TEST_F(DocumentTest, FailedOpenShowsTheErrorAndKeepsTheOldImage) {
  std::ofstream(Path("bad.kvfs")) << "this is no archive";
  std::ofstream(Path("empty.kvfs")).close();
  std::ofstream(Path("short.kvfs")) << "KV5";
  std::ofstream(Path("locked.kvfs")) << "this is no archive";
  ASSERT_EQ(::chmod(Path("locked.kvfs").c_str(), 0), 0);
  ASSERT_EQ(::mkfifo(Path("fifo.kvfs").c_str(), 0600), 0);  // never opened, so never waited on
  const std::string openFailed = "打开文件操作失败, 错误信息：打开文件失败!\n\ncannot read ";
  const std::string readFailed = "打开文件操作失败, 错误信息：文件操作失败!\n\ncannot read ";
  const std::string notImage = "打开文件操作失败, 错误信息：无效的文件格式!\n\ncannot read ";
  std::string junk(3000, '\0');  // as `head -c 3000 /dev/urandom` makes it
  std::mt19937 random(59);
  for (char& byte : junk) byte = static_cast<char>(random());
  std::ofstream(Path("junk.kvfs"), std::ios::binary) << junk;
  struct Case {
    std::string path;
    std::string message;
  } cases[] = {
      {Path("bad.kvfs"), notImage + Path("bad.kvfs") + ": its content is not an image"},
      {Path("junk.kvfs"), notImage + Path("junk.kvfs") + ": its content is not an image"},
      {Path("missing.kvfs"), openFailed + Path("missing.kvfs") + ": No such file or directory"},
      {Path("missing/image.kvfs"), openFailed + Path("missing/image.kvfs") + ": No such file or directory"},
      {Path("bad.kvfs/image.kvfs"), openFailed + Path("bad.kvfs/image.kvfs") + ": Not a directory"},
      {dir_.Path().string(), openFailed + dir_.Path().string() + ": Is a directory"},
      {Path("fifo.kvfs"), openFailed + Path("fifo.kvfs") + ": not a regular file"},
      {Path("empty.kvfs"), readFailed + Path("empty.kvfs") + ": it ends before an image does (0 bytes)"},
      {Path("short.kvfs"), readFailed + Path("short.kvfs") + ": it ends before an image does (3 bytes)"},
      // Root reads it all the same (and finds no image in it).
      {Path("locked.kvfs"), ::faccessat(AT_FDCWD, Path("locked.kvfs").c_str(), R_OK, AT_EACCESS) == 0
                                ? notImage + Path("locked.kvfs") + ": its content is not an image"
                                : openFailed + Path("locked.kvfs") + ": Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    doc_.OnNewDocument();
    theVfs->CreateFolder(0x0007, 1024);
    doc_.SetModifiedFlag();
    KV520::CKV520Vfs* before = theVfs;
    const uint64_t serial = doc_.ImageSerial();
    int releases = 0;
    doc_.releasingImage = [&] { ++releases; };
    user_.told.clear();
    EXPECT_FALSE(doc_.OnOpenDocument(c.path));
    EXPECT_EQ(user_.told, std::vector<std::string>{c.message});
    EXPECT_EQ(theVfs, before);
    EXPECT_NE(theVfs->FindFolder(0x0007), nullptr);
    EXPECT_EQ(doc_.ImageSerial(), serial);
    EXPECT_EQ(releases, 0);
    EXPECT_TRUE(doc_.IsModified());
    EXPECT_EQ(doc_.GetTitle(), "NewKvVfs");
    doc_.releasingImage = nullptr;
  }
}

TEST_F(DocumentTest, FailedSaveKeepsTheOldFileAndTheModifiedMark) {
  doc_.OnNewDocument();
  ASSERT_TRUE(doc_.OnSaveDocument(Path("keep.kvfs")));
  const std::string old = ReadAll(Path("keep.kvfs"));
  theVfs->CreateFolder(0x0002, 4096);
  doc_.SetModifiedFlag();
  // A file-size limit makes the write fail part way, for root as well.
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit tight = saved;
  tight.rlim_cur = 16;
  setrlimit(RLIMIT_FSIZE, &tight);
  const bool saved_ok = doc_.OnSaveDocument(Path("keep.kvfs"));
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(saved_ok);
  EXPECT_TRUE(doc_.IsModified());
  EXPECT_TRUE(user_.told.empty());
  ASSERT_EQ(user_.failures.size(), 1u);
  EXPECT_EQ(user_.failures[0].rfind("保存文件操作失败, 错误信息：", 0), 0u);
  EXPECT_TRUE(user_.failures[0].ends_with("!\n\ncannot write " + Path("keep.kvfs") + ": File too large"))
      << user_.failures[0];
  EXPECT_EQ(ReadAll(Path("keep.kvfs")), old);
}

// An image whose rewrite in place may have been interrupted, beside a journal its reader
// cannot read: the box keeps the image library's text and adds why, which journal and whose.
TEST_F(DocumentTest, AJournalThatKeepsAnImageFromItsReaderIsNamedInTheBox) {
  if (!platform::testing::IsRoot()) GTEST_SKIP() << platform::testing::kRootNeeded;
  const std::filesystem::path shared = platform::testing::MakeGroupFolder(dir_.Path(), "shared");
  const std::filesystem::path image = shared / "card.kvfs";
  ASSERT_EQ(KV520::CKV520Vfs(0).Save(image.c_str()), KV520::VFS_OK);
  ASSERT_EQ(::chown(image.c_str(), platform::testing::kVictim, platform::testing::kShared), 0);
  const std::filesystem::path journal = shared / ".card.kvfs.0000abcd.bak";
  std::ofstream(journal) << "root's";
  ASSERT_EQ(::chmod(journal.c_str(), 0600), 0);
  const std::string mark = "0 " + std::string(64, '0');  // the image marked with root's journal
  ASSERT_EQ(::setxattr(image.c_str(), "user.kv520.0000abcd", mark.data(), mark.size(), 0), 0);
  EXPECT_EQ(platform::testing::AsVictim([&] {
              ScriptedUser user;
              CCardshelfDoc doc(user);
              if (doc.OnOpenDocument(image.string()) || user.told.size() != 1) return 1;
              std::fprintf(stderr, "%s\n", user.told[0].c_str());
              return user.told[0] == "打开文件操作失败, 错误信息：打开文件失败!\n\ncannot use " + image.string() +
                                         ": a rewrite of it in place may have been interrupted, and its old content "
                                         "may be kept in " + journal.string() +
                                         " (of user root), which cannot be read (Permission denied)"
                         ? 0
                         : 2;
            }),
            0);
}

// The colleague's 0664 image in a folder the group shares: its PINs would be readable by
// others, so the victim's save is refused, and the box says what the owner can do; once
// the colleague has taken others' read permission away, the save goes through.
TEST_F(DocumentTest, AColleaguesImageOthersMayReadIsRefusedWithWhatItsOwnerCanDo) {
  if (!platform::testing::IsRoot()) GTEST_SKIP() << platform::testing::kRootNeeded;
  const std::filesystem::path shared = platform::testing::MakeGroupFolder(dir_.Path(), "shared", 02775);
  const std::filesystem::path image = shared / "card.kvfs";
  ASSERT_EQ(KV520::CKV520Vfs(0).Save(image.c_str()), KV520::VFS_OK);
  ASSERT_EQ(::chown(image.c_str(), platform::testing::kColleague, platform::testing::kShared), 0);
  ASSERT_EQ(::chmod(image.c_str(), 0664), 0);
  const auto save = [&] {
    return platform::testing::AsVictim([&] {
      ScriptedUser user;
      CCardshelfDoc doc(user);
      if (!doc.OnOpenDocument(image.string()) || theVfs->CreateFolder(0x0001, 2048) != KV520::VFS_OK) return 10;
      if (doc.OnSaveDocument(image.string())) return 0;
      std::fprintf(stderr, "%s\n", user.failures.empty() ? "" : user.failures[0].c_str());
      return user.failures.size() == 1 &&
                     user.failures[0].ends_with("!\n\ncannot open " + image.string() + " for writing: it belongs to " +
                                                platform::UserText(platform::testing::kColleague) +
                                                " and others may read it, and the secret it would hold is kept from "
                                                "others: its owner can let it be saved by taking their read "
                                                "permission away (chmod o-r " + image.string() + ")")
                 ? 1
                 : 2;
    });
  };
  EXPECT_EQ(save(), 1);
  EXPECT_EQ(platform::testing::AsColleague([&] { return ::chmod(image.c_str(), 0660); }), 0);
  EXPECT_EQ(save(), 0);
  KV520::CKV520Vfs saved;
  ASSERT_EQ(saved.Load(image.c_str()), KV520::VFS_OK);
  EXPECT_NE(saved.FindFolder(0x0001), nullptr);
}

// The colleague's image in a folder the group shares, saved by the victim: it is rewritten
// in place, and the write and the restore of its old content both fail. The error box names
// the reason and the journal beside the image that keeps the old content.
TEST_F(DocumentTest, AFailedRewriteInPlaceNamesTheReasonAndTheJournal) {
  using platform::testing::AsVictim;
  if (!platform::testing::IsRoot()) GTEST_SKIP() << platform::testing::kRootNeeded;
  const std::filesystem::path shared = platform::testing::MakeGroupFolder(dir_.Path(), "shared");
  const std::filesystem::path image = shared / "card.kvfs";
  const auto reset = [&] {
    std::filesystem::remove(image);
    ASSERT_EQ(KV520::CKV520Vfs(0).Save(image.c_str()), KV520::VFS_OK);
    ASSERT_EQ(::chown(image.c_str(), platform::testing::kColleague, platform::testing::kShared), 0);
    ASSERT_EQ(::chmod(image.c_str(), 0660), 0);
  };
  // The child saves a changed image; its exit code is the number of the first step that
  // writes the colleague's image, when `failFrom` is none, else 0 when the box is as it
  // should be.
  const auto save = [&](std::optional<size_t> failFrom) {
    return AsVictim([&] {
      ScriptedUser user;
      CCardshelfDoc doc(user);
      if (!doc.OnOpenDocument(image.string())) return 99;
      if (theVfs->CreateFolder(0x0001, 2048) != KV520::VFS_OK) return 100;
      platform::testing::FileModeTrace trace(shared);
      if (failFrom) trace.FailSteps(*failFrom, 100, EIO);
      const bool saved = doc.OnSaveDocument(image.string());
      if (!failFrom) {
        const auto steps = trace.Steps();
        for (size_t i = 0; i < steps.size(); ++i)
          if (saved && steps[i].file == "card.kvfs") return static_cast<int>(i);
        return 101;
      }
      if (user.failures.size() != 1) return 102;
      std::fprintf(stderr, "%s\n", user.failures[0].c_str());
      const std::string& text = user.failures[0];
      return !saved && text.find("cannot write " + image.string() + ": Input/output error") != std::string::npos &&
                     text.find("so it is kept in " + (shared / ".card.kvfs.").string()) != std::string::npos &&
                     text.find(".bak: programs that read " + image.string() +
                               " read it from there, and the next save of it puts it back") != std::string::npos
                 ? 0
                 : 103;
    });
  };
  reset();
  const int first = save(std::nullopt);
  ASSERT_LT(first, 100);
  reset();
  EXPECT_EQ(save(static_cast<size_t>(first) + 1), 0);  // the new image is written, and every step after fails
  // The new image was written whole before the steps failed: it is read as it is, and the
  // next save settles the journal first and leaves nothing beside the image.
  KV520::CKV520Vfs reopened;
  EXPECT_EQ(reopened.Load(image.c_str()), KV520::VFS_OK);
  EXPECT_NE(reopened.FindFolder(0x0001), nullptr);
  EXPECT_EQ(reopened.Save(image.c_str()), KV520::VFS_OK);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(shared), {}), 1);
}

// An image holds every folder's PINs in the clear: a new image is its owner's alone, an
// existing one keeps the bits its owner gave it, and neither save writes the image into a
// file others may read on the way, even under a umask that lets others read new files.
TEST_F(DocumentTest, SavedImagesAreNeverReadableByOthersOnTheWay) {
  auto mode = [](const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
  };
  const mode_t umask = ::umask(022);
  doc_.OnNewDocument();
  platform::testing::FileModeTrace trace(dir_.Path());
  ASSERT_TRUE(doc_.OnSaveDocument(Path("new.kvfs")));
  EXPECT_EQ(mode(Path("new.kvfs")), 0600u);

  ASSERT_EQ(::chmod(Path("new.kvfs").c_str(), 0640), 0);  // the owner shares it with the group
  ASSERT_EQ(theVfs->CreateFolder(0x0001, 2048), KV520::VFS_OK);
  ASSERT_TRUE(doc_.OnSaveDocument(Path("new.kvfs")));
  EXPECT_EQ(mode(Path("new.kvfs")), 0640u);
  ::umask(umask);

  using Kind = platform::testing::FileModeTrace::Step::Kind;
  std::vector<mode_t> renamed;
  for (const auto& step : trace.Steps()) {
    if (step.kind == Kind::Rename) renamed.push_back(step.mode);
    if (step.kind == Kind::Write) {
      EXPECT_EQ(step.mode & 077, 0u) << step.file;
    }
  }
  EXPECT_EQ(renamed, (std::vector<mode_t>{0600, 0640}));  // its final bits, just before it takes the place
}

TEST_F(DocumentTest, SaveIntoAFolderPathFailsAndKeepsTheMark) {
  // A path that names a folder cannot be replaced by the archive, also for root.
  doc_.OnNewDocument();
  doc_.SetModifiedFlag();
  EXPECT_FALSE(doc_.OnSaveDocument(dir_.Path().string()));
  EXPECT_TRUE(doc_.IsModified());
  ASSERT_EQ(user_.failures.size(), 1u);
  EXPECT_TRUE(user_.failures[0].ends_with("cannot open " + dir_.Path().string() + " for writing: Is a directory"))
      << user_.failures[0];
  EXPECT_TRUE(std::filesystem::is_directory(dir_.Path()));
}

TEST_F(DocumentTest, NewAsksToSaveAModifiedDocument) {
  doc_.OnNewDocument();
  doc_.SetModifiedFlag();
  user_.saveAnswers = {SaveAnswer::Cancel};
  KV520::CKV520Vfs* before = theVfs;
  EXPECT_FALSE(doc_.FileNew());
  EXPECT_EQ(theVfs, before);
  EXPECT_EQ(user_.asked.back(), "是否将改动保存到 NewKvVfs？");

  user_.saveAnswers = {SaveAnswer::Yes};
  user_.paths = {Path("saved.kvfs")};
  EXPECT_TRUE(doc_.FileNew());
  EXPECT_TRUE(std::filesystem::exists(Path("saved.kvfs")));
  EXPECT_FALSE(doc_.IsModified());

  doc_.SetModifiedFlag();
  user_.saveAnswers = {SaveAnswer::No};
  EXPECT_TRUE(doc_.FileNew());
  EXPECT_FALSE(doc_.IsModified());
}

TEST(RecentFiles, KeepsFourNewestFirstInTheSettingsFile) {
  platform::testing::TempDir dir("cardshelf-mru-");
  const auto file = dir.Path() / "registry.ini";
  {
    RecentFileList list(file);
    for (const char* name : {"/a.kvfs", "/b.kvfs", "/c.kvfs", "/d.kvfs", "/e.kvfs", "/c.kvfs"}) list.Add(name);
  }
  RecentFileList reloaded(file);
  reloaded.Load();
  EXPECT_EQ(reloaded.Items(), (std::vector<std::string>{"/c.kvfs", "/e.kvfs", "/d.kvfs", "/b.kvfs"}));
  const std::string ini = ReadAll(file);
  EXPECT_NE(ini.find("[HKEY_CURRENT_USER\\Software\\应用程序向导生成的本地应用程序\\KV520虚拟文件系统管理器\\Recent File List]"),
            std::string::npos);
  EXPECT_NE(ini.find("\"File1\"=\"/c.kvfs\""), std::string::npos);
  reloaded.Remove("/e.kvfs");
  RecentFileList again(file);
  again.Load();
  EXPECT_EQ(again.Items(), (std::vector<std::string>{"/c.kvfs", "/d.kvfs", "/b.kvfs"}));
}

// A recent file planted in a settings folder that another user owns or may write in is not
// listed, and the user's own recent files are not written there.
TEST(RecentFiles, AFolderOthersControlIsNeitherReadNorWritten) {
  const std::string planted =
      std::string("[").append(ProgramSettingsKey()).append("\\Recent File List]\n\"File1\"=\"/theirs.kvfs\"\n");
  for (const auto& c : platform::testing::SettingsFolderCases()) {
    SCOPED_TRACE(c.name);
    platform::testing::TempDir dir("cardshelf-mru-");
    const auto file = dir.Path() / "kv520" / "registry.ini";
    std::filesystem::create_directory(file.parent_path());
    std::ofstream(file) << planted;
    c.Apply(file.parent_path());
    RecentFileList list(file);
    list.Load();
    EXPECT_EQ(list.Items(), c.Trusted() ? std::vector<std::string>{"/theirs.kvfs"} : std::vector<std::string>{});
    list.Add("/mine.kvfs");
    EXPECT_EQ(ReadAll(file).find("/mine.kvfs") != std::string::npos, c.Trusted());
  }
}

}  // namespace
}  // namespace kv::cardshelf
