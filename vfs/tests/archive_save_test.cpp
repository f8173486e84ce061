// Saving is atomic: whatever fails (opening, writing, renaming), the old archive stays
// byte-identical and no temporary file is left. Failures are real: a file-size limit makes
// the write fail, a system-call filter makes the rename fail, and an unprivileged user
// cannot open a read-only file; each runs in a child process so that this one is untouched.
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <cstddef>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/testing/file_mode_trace.h"
#include "platform/testing/other_users.h"
#include "test_support.h"
#include "vfs/kv520_vfs.h"

namespace {

using namespace KV520;
using vfs_test::Bytes;
using vfs_test::TempDir;

// Runs `body` in a child process and answers its exit code (-1 when it did not exit).
int InChild(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Exit code of a child that saved: 0 when Save answered VFS_E_UNKNOWN with `detail`.
int SaveFailsWith(CKV520Vfs& image, const std::string& path, VfsSubError detail) {
  if (image.Save(path.c_str()) != VFS_E_UNKNOWN) return 10;
  return image.GetSubError() == detail ? 0 : 20 + image.GetSubError();
}

CKV520Vfs SomeImage() {
  CKV520Vfs image(0);
  EXPECT_EQ(image.CreateFolder(0x0001, 5000), VFS_OK);
  EXPECT_EQ(image.NewFile(0x0002, FILE_TYPE_DATA, 2000), VFS_OK);
  return image;
}

class AtomicSave : public ::testing::Test {
 protected:
  void SetUp() override {
    target = dir.File("card.kvfs");
    ASSERT_EQ(CKV520Vfs(0).Save(target.c_str()), VFS_OK);
    old = vfs_test::ReadBytes(target);
    ASSERT_EQ(old.size(), 63u);
  }
  void ExpectOldFileUntouched() {
    EXPECT_EQ(vfs_test::ReadBytes(target), old);
    EXPECT_EQ(dir.Listing(), std::vector<std::string>{"card.kvfs"});  // no temporary file left
  }

  TempDir dir;
  std::string target;
  Bytes old;
};

// An archive holds every folder's PINs in the clear. A new one is its owner's alone; an
// existing one keeps the bits its owner gave it; and on the way every write goes into a
// file of its owner's alone, whatever the umask: the file gets its final bits only just
// before the rename that puts it in place.
TEST_F(AtomicSave, ReplacesTheFileKeepsItsPermissionsAndNeverShowsThePinsOnTheWay) {
  const mode_t umask = ::umask(0);  // new files would be readable by anyone
  kv::platform::testing::FileModeTrace trace(dir.Path());
  const std::string created = dir.File("new.kvfs");
  ASSERT_EQ(SomeImage().Save(created.c_str()), VFS_OK);
  for (const mode_t existing : {0640u, 0644u}) {
    ASSERT_EQ(chmod(target.c_str(), existing), 0);
    CKV520Vfs image = SomeImage();
    ASSERT_EQ(image.Save(target.c_str()), VFS_OK);
    CKV520Vfs loaded;
    ASSERT_EQ(loaded.Load(target.c_str()), VFS_OK);
    EXPECT_NE(loaded.FindFile(0x0002), nullptr);
    struct stat info {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, existing);
  }
  ::umask(umask);
  struct stat info {};
  ASSERT_EQ(stat(created.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  using Kind = kv::platform::testing::FileModeTrace::Step::Kind;
  std::vector<mode_t> renamed;
  for (const auto& step : trace.Steps()) {
    if (step.kind == Kind::Rename) renamed.push_back(step.mode);
    if (step.kind == Kind::Write) {
      EXPECT_EQ(step.mode & 077, 0u) << step.file;
    }
  }
  EXPECT_EQ(renamed, (std::vector<mode_t>{0600, 0640, 0644}));
  EXPECT_EQ(dir.Listing(), (std::vector<std::string>{"card.kvfs", "new.kvfs"}));
}

TEST_F(AtomicSave, SavingThroughALinkUpdatesTheLinkedFile) {
  const std::string link = dir.File("link.kvfs");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  CKV520Vfs image = SomeImage();
  ASSERT_EQ(image.Save(link.c_str()), VFS_OK);
  struct stat info {};
  ASSERT_EQ(lstat(link.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  CKV520Vfs loaded;
  ASSERT_EQ(loaded.Load(target.c_str()), VFS_OK);
  EXPECT_NE(loaded.FindFile(0x0002), nullptr);
}

TEST_F(AtomicSave, FailedWriteLeavesTheOldFile) {
  CKV520Vfs image = SomeImage();
  const int code = InChild([&] {
    std::signal(SIGXFSZ, SIG_IGN);  // writes past the limit fail instead of killing
    const rlimit limit{40, 40};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    return SaveFailsWith(image, target, VFS_SUB_FILE_IO);
  });
  EXPECT_EQ(code, 0);
  ExpectOldFileUntouched();
}

#if defined(__x86_64__)
// Makes every rename system call of this process fail with EPERM.
bool DenyRenames() {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_rename, 3, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat, 2, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
  };
  sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

TEST_F(AtomicSave, FailedRenameLeavesTheOldFile) {
  CKV520Vfs image = SomeImage();
  const int code = InChild([&] { return DenyRenames() ? SaveFailsWith(image, target, VFS_SUB_FILE_IO) : 2; });
  EXPECT_EQ(code, 0);
  ExpectOldFileUntouched();
}
#endif

TEST_F(AtomicSave, ReadOnlyFileIsNotOpenedAndStaysAsItWas) {
  ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0);  // the folder itself stays writable
  ASSERT_EQ(chmod(target.c_str(), 0444), 0);
  CKV520Vfs image = SomeImage();
  const int code = InChild([&] {
    // An administrator may write any file; the test runs as an ordinary user.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 2;
    return SaveFailsWith(image, target, VFS_SUB_OPEN_FAILED);
  });
  EXPECT_EQ(code, 0);
  ExpectOldFileUntouched();
}

TEST_F(AtomicSave, TargetsThatCannotBeOpened) {
  CKV520Vfs image = SomeImage();
  ASSERT_EQ(image.ChangeDir("no path"), VFS_E_UNKNOWN);
  EXPECT_EQ(SaveFailsWith(image, dir.File("no/such/folder.kvfs"), VFS_SUB_OPEN_FAILED), 0);
  EXPECT_EQ(SaveFailsWith(image, dir.Path().string(), VFS_SUB_OPEN_FAILED), 0);  // a folder
  EXPECT_EQ(SaveFailsWith(image, "", VFS_SUB_OPEN_FAILED), 0);
  EXPECT_EQ(SaveFailsWith(image, "/dev/null", VFS_SUB_OPEN_FAILED), 0);  // not a regular file
  EXPECT_EQ(image.GetErrorText(VFS_E_UNKNOWN), vfs_test::Gbk("打开文件失败"));
  // A failed save changes nothing in the image.
  EXPECT_TRUE(image.IsModified());
  EXPECT_NE(image.FindFile(0x0002), nullptr);
  ExpectOldFileUntouched();
}

// In a sticky folder open to all, another user's link to that user's own file (which
// everyone may read) is not followed: the image's PINs never reach it.
TEST_F(AtomicSave, ALinkAnotherUserPlantedInASharedFolderIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "making links of other users needs root";
  const std::string pub = dir.File("pub");
  ASSERT_EQ(mkdir(pub.c_str(), 01777), 0);
  ASSERT_EQ(chmod(pub.c_str(), 01777), 0);
  const std::string bait = pub + "/bait";
  vfs_test::WriteBytes(bait, {});
  ASSERT_EQ(chown(bait.c_str(), 1501, 1501), 0);
  ASSERT_EQ(chmod(bait.c_str(), 0666), 0);
  const std::string card = pub + "/card.kvfs";
  ASSERT_EQ(symlink(bait.c_str(), card.c_str()), 0);
  ASSERT_EQ(lchown(card.c_str(), 1501, 1501), 0);
  CKV520Vfs image = SomeImage();
  EXPECT_EQ(SaveFailsWith(image, card, VFS_SUB_OPEN_FAILED), 0);
  EXPECT_TRUE(vfs_test::ReadBytes(bait).empty());
}

// An image saved back to the path it was loaded from (however the path is written) goes
// into that file only. Where another file has been put at the name
// since, the save is refused, says why and leaves both files; a copy of the image is
// refused alike. Where the name is free the file is made anew, and later saves go into
// the new file. A save to another name is a new save, and saves back go there after it.
TEST_F(AtomicSave, ASaveBackGoesOnlyIntoTheFileThatWasLoaded) {
  CKV520Vfs image;
  ASSERT_EQ(image.Load(target.c_str()), VFS_OK);
  ASSERT_EQ(image.CreateFolder(0x0001, 2000), VFS_OK);
  const std::string away = dir.File("moved.kvfs"), planted = dir.File("planted.kvfs");
  ASSERT_EQ(std::rename(target.c_str(), away.c_str()), 0);
  vfs_test::WriteBytes(target, {'x'});
  const CKV520Vfs copy(image);
  const std::string sameFile = dir.File(".") + "/../" + std::filesystem::path(dir.Path()).filename().string() +
                               "/card.kvfs";
  for (const CKV520Vfs* saved : {static_cast<const CKV520Vfs*>(&image), &copy}) {
    CKV520Vfs attempt(*saved);
    EXPECT_EQ(SaveFailsWith(attempt, sameFile, VFS_SUB_OPEN_FAILED), 0);
    EXPECT_NE(attempt.GetSaveFailure().find("it is no longer the file that was read"), std::string::npos)
        << attempt.GetSaveFailure();
  }
  EXPECT_EQ(vfs_test::ReadBytes(target), Bytes{'x'});
  EXPECT_EQ(vfs_test::ReadBytes(away), old);

  ASSERT_EQ(std::remove(target.c_str()), 0);
  ASSERT_EQ(image.Save(target.c_str()), VFS_OK);
  ASSERT_EQ(image.Save(target.c_str()), VFS_OK) << "the new file is the image's file now";
  ASSERT_EQ(image.Save(planted.c_str()), VFS_OK);
  ASSERT_EQ(std::rename(away.c_str(), planted.c_str()), 0);
  EXPECT_EQ(SaveFailsWith(image, planted, VFS_SUB_OPEN_FAILED), 0);
  EXPECT_EQ(vfs_test::ReadBytes(planted), old);
}

// A colleague's image in the group's folder is the file the victim loaded, whatever path
// leads there: saved back through a link to the folder or a link to the file, it goes into
// that file (which keeps its owner). Where another file has really taken its name since,
// a save back through the link is refused as before, and both files stay as they are.
TEST(SaveBack, GoesIntoTheFileThatWasReadWhateverPathLeadsThere) {
  namespace testing = kv::platform::testing;
  if (!testing::IsRoot()) GTEST_SKIP() << testing::kRootNeeded;
  testing::TempDir temp;
  ASSERT_EQ(chmod(temp.Path().c_str(), 0755), 0);
  const std::filesystem::path shared = testing::MakeGroupFolder(temp.Path(), "shared");
  const std::string real = (shared / "team.kvfs").string();
  ASSERT_EQ(CKV520Vfs(0).Save(real.c_str()), VFS_OK);
  ASSERT_EQ(chown(real.c_str(), testing::kColleague, testing::kShared), 0);
  ASSERT_EQ(chmod(real.c_str(), 0660), 0);
  const std::filesystem::path folderLink = temp.Path() / "team-folder";
  ASSERT_EQ(symlink(shared.c_str(), folderLink.c_str()), 0);
  const std::string throughFolder = (folderLink / "team.kvfs").string();
  const std::string fileLink = (temp.Path() / "alias.kvfs").string();
  ASSERT_EQ(symlink(real.c_str(), fileLink.c_str()), 0);
  const std::string away = (shared / "moved.kvfs").string();

  EXPECT_EQ(testing::AsVictim([&] {
              CKV520Vfs image;
              if (image.Load(throughFolder.c_str()) != VFS_OK) return 1;
              if (image.CreateFolder(0x0001, 1000) != VFS_OK) return 2;
              if (image.Save(throughFolder.c_str()) != VFS_OK) return 3;
              if (image.Save(real.c_str()) != VFS_OK) return 4;
              if (image.Save(fileLink.c_str()) != VFS_OK) return 5;
              CKV520Vfs again;
              if (again.Load(real.c_str()) != VFS_OK || again.FindFolder(0x0001) == nullptr) return 6;
              if (again.Save(throughFolder.c_str()) != VFS_OK) return 7;
              return 0;
            }),
            0);
  struct stat info {};
  ASSERT_EQ(stat(real.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, testing::kColleague);

  // Loaded through the link; the colleague then moves the file away and puts another file
  // of theirs at its name.
  const Bytes before = vfs_test::ReadBytes(real);
  CKV520Vfs image;
  ASSERT_EQ(image.Load(throughFolder.c_str()), VFS_OK);
  ASSERT_EQ(testing::AsColleague([&] {
              if (std::rename(real.c_str(), away.c_str()) != 0) return 1;
              vfs_test::WriteBytes(real, {'n', 'e', 'w'});
              return chmod(real.c_str(), 0660) == 0 ? 0 : 2;
            }),
            0);
  EXPECT_EQ(SaveFailsWith(image, throughFolder, VFS_SUB_OPEN_FAILED), 0);
  EXPECT_NE(image.GetSaveFailure().find("it is no longer the file that was read"), std::string::npos)
      << image.GetSaveFailure();
  EXPECT_EQ(vfs_test::ReadBytes(real), (Bytes{'n', 'e', 'w'}));
  EXPECT_EQ(vfs_test::ReadBytes(away), before);
}

TEST(SaveWithoutTree, IsRefused) {
  TempDir dir;
  CKV520Vfs image;
  EXPECT_EQ(image.Save(dir.File("x.kvfs").c_str()), VFS_E_UNKNOWN);
  EXPECT_TRUE(dir.Listing().empty());
}

}  // namespace
