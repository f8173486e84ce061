// Starting the writer without a token: the state before any download, a thread that cannot
// be created, and the ID texts of the device calls.
#include <cerrno>
#include <cstddef>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/testing/temp_dir.h"
#include "tokenforge/vfs_download.h"
#include "writer_thread.h"

namespace {

using namespace kv::tokenforge;

TEST(VfsDownloadStart, BeforeAnyDownloadThePercentIsZero) {
  // A fresh process: the death-test child runs this test alone from the start.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(_exit(GetVfsDownloadPercent() == 0 && theDownloadTotal == 1 && theDownloadDone == 0 &&
                            theDownloadVfs == nullptr
                        ? 0
                        : 1),
              ::testing::ExitedWithCode(0), "");
}

#if defined(__x86_64__)
constexpr uint32_t kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr uint32_t kAuditArch = AUDIT_ARCH_AARCH64;
#else
constexpr uint32_t kAuditArch = 0;
#endif

// From here on this process cannot create threads: clone3 is "not implemented" (so the C
// library falls back to clone) and clone with CLONE_THREAD fails with EAGAIN, as when the
// system is out of threads. Processes can still be made. False when the filter cannot be
// installed.
bool RefuseNewThreads() {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone3, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),  // the flags' low half
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_THREAD, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EAGAIN),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  return kAuditArch != 0 && ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

TEST(VfsDownloadStart, AThreadThatCannotBeCreatedIsAFailureNotAHandle) {
  kv::platform::testing::TempDir temp("writer-");
  const std::string image = (temp.Path() / "empty.kvfs").string();
  KV520::CKV520Vfs empty(0);
  ASSERT_EQ(empty.Save(image.c_str()), KV520::VFS_OK);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!RefuseNewThreads()) _exit(77);
    KVContext context{};  // never reached: no thread runs
    int failed = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {  // the failed start leaves no download "running"
      if (StartVfsDownload(&context, image.c_str()) != kInvalidThreadHandle) failed |= 1;
      if (LastVfsDownloadStart() != VfsDownloadStart::ThreadNotCreated) failed |= 2;
    }
    if (theDownloadVfs == nullptr || theDownloadVfs->GetRoot() == nullptr) failed |= 4;  // the image was loaded
    _exit(failed);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "this system does not let a process filter its system calls";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "bits: 1 a handle was returned, 2 wrong reason, 4 image not loaded";
}

TEST(VfsDownloadStart, AContextThatIsNotOpenEndsTheThreadWithTheFirstCallsCode) {
  kv::platform::testing::TempDir temp("writer-");
  const std::string image = (temp.Path() / "empty.kvfs").string();
  KV520::CKV520Vfs empty(0);
  ASSERT_EQ(empty.Save(image.c_str()), KV520::VFS_OK);
  KVContext closed{};
  const ThreadHandle handle = StartVfsDownload(&closed, image.c_str());
  ASSERT_NE(handle, kInvalidThreadHandle);
  EXPECT_EQ(theDownloadContext, &closed);
  ASSERT_EQ(WaitForThread(handle, kWaitForever), ThreadWait::Ended);
  EXPECT_EQ(GetThreadExitCode(handle), uint32_t{KV_E_INVALID_CONTEXT});  // the erase failed
  EXPECT_EQ(theDownloadTotal, 102u);
  EXPECT_EQ(GetVfsDownloadPercent(), 0u);
  EXPECT_TRUE(CloseThreadHandle(handle));
}

TEST(VfsDownloadStart, IdTextsAreFourLowerCaseHexDigits) {
  const std::pair<uint16_t, const char*> cases[] = {
      {0xAB0C, "ab0c"}, {0x0001, "0001"}, {0x0000, "0000"}, {0xFFFF, "ffff"}, {0x3F00, "3f00"}};
  for (const auto& [id, text] : cases) EXPECT_EQ(FormatFileId(id), text);
}

}  // namespace
