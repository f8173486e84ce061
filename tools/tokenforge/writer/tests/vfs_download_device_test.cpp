// The writer against kvtokend: the calls it makes for an empty root, a token without a
// root, files of piece boundaries, sub-directories; load failures; and one download at a
// time.
#include <csignal>
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "full_capacity_image.h"
#include "token_under_test.h"

namespace {

using namespace kv::tokenforge;
using namespace kv::tokenforge::testing;
using Pieces = std::vector<std::pair<uint32_t, uint32_t>>;  // offset, length

// The instruction bytes, as they appear in the log's ins column, of the commands the writer's
// device calls send. The tests tell the writer's calls apart by them.
constexpr unsigned kSelect = 0xA4, kCreateDir = 0xE0, kErase = 0xE4, kCreateFile = 0xE1, kWrite = 0xD6,
                   kVerify = 0x20, kChangePin = 0x24;

// Byte i is seed + 7 * i, wrapping at 256. Pin(8, 1) is 1, 8, 15, ..., 50, so PINs built from
// different seeds differ in every byte.
std::vector<uint8_t> Pin(size_t length, uint8_t seed) {
  std::vector<uint8_t> pin(length);
  for (size_t i = 0; i < length; ++i) pin[i] = static_cast<uint8_t>(seed + 7 * i);
  return pin;
}

// Byte i is the low 8 bits of id + 31 * i, so a piece written at the wrong offset or under the
// wrong ID shows up as a data difference. A failed ASSERT returns from this helper only, and the
// caller goes on.
void AddFile(KV520::CKV520Vfs& image, uint16_t id, uint32_t size, uint8_t type = KV520::FILE_TYPE_DATA) {
  KV520::CFileHeader* file = nullptr;
  ASSERT_EQ(image.AddFile(id, type, size, &file), KV520::VFS_OK);
  for (uint32_t i = 0; i < size; ++i) file->GetData()[i] = static_cast<uint8_t>(id + i * 31);
}

TEST(VfsDownload, AnEmptyRootIsErasedRecreatedAndGivenTheImagesPins) {
  TokenUnderTest token;
  KV520::CKV520Vfs image(0);
  image.GetRoot()->SetUserPin(Pin(8, 1).data());
  image.GetRoot()->SetDevPin(Pin(24, 2).data());
  const std::string path = token.Save(image, "empty.kvfs");
  token.SelectRootWithDevPin();
  // The mark is taken after the test's own select and verify, so the log from here on holds only
  // the writer's commands.
  const size_t mark = token.CommandLog().size();

  const DownloadRun run = token.Download(path);
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_EQ(theDownloadDone, 102u);
  EXPECT_EQ(theDownloadTotal, 102u);
  EXPECT_EQ(run.percents.back(), 100u);

  const auto log = token.CommandLogSince(mark);
  // Erase, create the root, then two PIN changes: an empty root needs no select, verify or file
  // command.
  ASSERT_EQ(Instructions(log), (std::vector<unsigned>{kErase, kCreateDir, kChangePin, kChangePin}));
  // Create-directory data is the ID in two little-endian bytes, then the size in three.
  EXPECT_EQ(log[1].data, (std::vector<uint8_t>{0x00, 0x3F, 0, 0, 0}));  // root 3F00, size 0
  EXPECT_EQ(log[2].p1, 3u);                                             // user PIN first
  EXPECT_EQ(log[3].p1, 1u);                                             // then the developer PIN
  // Every command, the erase included, was answered with 0x9000.
  for (const auto& c : log) EXPECT_EQ(c.sw, 0x9000u);
  EXPECT_EQ(TreeDifferences(image, *token.StoredImage()), std::vector<std::string>{});
}

TEST(VfsDownload, ATokenWithoutARootIsWrittenAllTheSame) {
  TokenUnderTest token;
  token.SelectRootWithDevPin();
  ASSERT_EQ(KVEraseDir(token.Context(), nullptr), KV_S_SUCCESS);  // no file system left
  ASSERT_EQ(token.StoredImage()->GetRoot(), nullptr);
  KV520::CKV520Vfs image(0);
  AddFile(image, 0x0042, 10);
  const std::string path = token.Save(image, "one-file.kvfs");
  // The mark follows the test's own erase, so log[0] is the writer's erase.
  const size_t mark = token.CommandLog().size();

  EXPECT_EQ(token.Download(path).exitCode, 0u);
  const auto log = token.CommandLogSince(mark);
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0].ins, kErase);
  EXPECT_EQ(log[0].sw, 0x6A82u);  // KV_E_FILE_NOT_FOUND, and the writer goes on
  EXPECT_EQ(log[1].ins, kCreateDir);
  EXPECT_EQ(TreeDifferences(image, *token.StoredImage()), std::vector<std::string>{});
}

TEST(VfsDownload, FileDataGoesOutIn1019BytePiecesUnderTheFilesIds) {
  TokenUnderTest token;
  KV520::CKV520Vfs image(0);
  AddFile(image, 0x0001, 2038);
  AddFile(image, 0x0002, 2039, KV520::FILE_TYPE_EXE);
  AddFile(image, 0x0003, 0);
  AddFile(image, 0xAB0C, 5, KV520::FILE_TYPE_RSA_PRIVATE);
  const std::string path = token.Save(image, "files.kvfs");
  token.SelectRootWithDevPin();
  const size_t mark = token.CommandLog().size();

  ASSERT_EQ(token.Download(path).exitCode, 0u);
  // Worked total: 102 + 64 + 4082 = 4248.
  EXPECT_EQ(theDownloadTotal, 102u + 4 * 16 + 2038 + 2039 + 0 + 5);
  EXPECT_EQ(theDownloadDone, theDownloadTotal);

  std::map<uint16_t, Pieces> writes;
  std::map<uint16_t, std::pair<uint32_t, uint32_t>> created;  // size, type
  // Only commands after the mark count, so the test's own select and verify stay out of the maps.
  for (const auto& c : token.CommandLogSince(mark)) {
    // A write command carries the file ID in P1P2, then the offset and length as two-byte
    // little-endian values at the start of its data. Create-file data holds the ID, the size, then
    // the type byte at index 4.
    if (c.ins == kWrite) writes[c.P1P2()].emplace_back(c.DataLe(0, 2), c.DataLe(2, 2));
    if (c.ins == kCreateFile) created[static_cast<uint16_t>(c.DataLe(0, 2))] = {c.DataLe(2, 2), c.data.at(4)};
  }
  // 2038 is exactly 2 * 1019, so it takes two full pieces and no empty third one. 2039 needs a
  // third piece of 1 byte.
  EXPECT_EQ(writes[0x0001], (Pieces{{0, 1019}, {1019, 1019}}));
  EXPECT_EQ(writes[0x0002], (Pieces{{0, 1019}, {1019, 1019}, {2038, 1}}));
  EXPECT_EQ(writes.count(0x0003), 0u);  // created, never written
  EXPECT_EQ(writes[0xAB0C], (Pieces{{0, 5}}));
  EXPECT_EQ(created[0x0003], (std::pair<uint32_t, uint32_t>{0, KV520::FILE_TYPE_DATA}));
  EXPECT_EQ(created[0xAB0C], (std::pair<uint32_t, uint32_t>{5, KV520::FILE_TYPE_RSA_PRIVATE}));
  EXPECT_EQ(TreeDifferences(image, *token.StoredImage()), std::vector<std::string>{});
}

TEST(VfsDownload, SubDirectoriesGetTheirSubtreesSizeAndTheParentsPinIsVerifiedAgain) {
  TokenUnderTest token;
  KV520::CKV520Vfs image(0);
  // Each folder gets an 8-byte user PIN and a 24-byte developer PIN of its own, from seeds 10
  // apart.
  const auto folderPin = [](uint8_t seed) { return std::make_pair(Pin(8, seed), Pin(24, seed + 1)); };
  const auto [userA, devA] = folderPin(10);
  const auto [userB, devB] = folderPin(20);
  const auto [userC, devC] = folderPin(30);
  ASSERT_EQ(image.CreateFolder(0x0200, 500, nullptr, userB.data(), devB.data()), KV520::VFS_OK);
  ASSERT_EQ(image.CreateFolder(0x0100, 3000, nullptr, userA.data(), devA.data()), KV520::VFS_OK);
  ASSERT_EQ(image.EnterFolder(0x0100), KV520::VFS_OK);
  AddFile(image, 0x0101, 300);
  ASSERT_EQ(image.CreateFolder(0x0110, 1000, nullptr, userC.data(), devC.data()), KV520::VFS_OK);
  ASSERT_EQ(image.EnterFolder(0x0110), KV520::VFS_OK);
  AddFile(image, 0x0111, 40);
  ASSERT_EQ(image.ChangeDir("\\"), KV520::VFS_OK);
  AddFile(image, 0x0001, 20);  // listed first: the root's newest entry
  const std::string path = token.Save(image, "folders.kvfs");
  token.SelectRootWithDevPin();
  const size_t mark = token.CommandLog().size();

  ASSERT_EQ(token.Download(path).exitCode, 0u);
  const auto log = token.CommandLogSince(mark);
  std::map<uint16_t, uint32_t> dirSizes;
  size_t returns = 0;
  for (size_t i = 0; i < log.size(); ++i) {
    // The root's own create command (3F00) is left out. DataLe(2, 3) reads the three-byte size.
    if (log[i].ins == kCreateDir && log[i].DataLe(0, 2) != 0x3F00) dirSizes[static_cast<uint16_t>(log[i].DataLe(0, 2))] = log[i].DataLe(2, 3);
    if (log[i].ins == kSelect && log[i].P1P2() == 0x0000) {  // ".."
      ++returns;
      ASSERT_LT(i + 1, log.size());
      EXPECT_EQ(log[i + 1].ins, kVerify) << "after the return from a sub-directory, command " << i;
      EXPECT_EQ(log[i + 1].p1, 1u);  // the developer PIN
      EXPECT_EQ(log[i + 1].sw, 0x9000u);
    }
  }
  // Three returns: out of 0x0110, out of 0x0100 and out of 0x0200.
  EXPECT_EQ(returns, 3u);
  // The allocation of each subtree, not the sub-directory's own free bytes.
  EXPECT_EQ(dirSizes, (std::map<uint16_t, uint32_t>{{0x0100, 3000}, {0x0110, 1000}, {0x0200, 500}}));
  EXPECT_EQ(TreeDifferences(image, *token.StoredImage()), std::vector<std::string>{});  // free bytes and PINs too
}

// Counts the process's threads by listing /proc/self/task, so it works only where that Linux
// folder exists.
size_t ThreadCount() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

TEST(VfsDownload, AnImageThatCannotBeLoadedStartsNothing) {
  TokenUnderTest token;
  token.SelectRootWithDevPin();
  const auto folder = token.Daemon().Folder();
  std::ofstream(folder / "garbage.kvfs") << "not an image at all, but long enough to be read as one....";
  KV520::CKV520Vfs image(0);
  const std::string good = token.Save(image, "good.kvfs");
  std::string wrongType;
  {
    std::ifstream in(good, std::ios::binary);
    wrongType.assign(std::istreambuf_iterator<char>(in), {});
    wrongType[0] = 1;  // card type 1
    std::ofstream(folder / "type1.kvfs", std::ios::binary) << wrongType;
  }
  const std::string missing = (folder / "missing.kvfs").string(), garbage = (folder / "garbage.kvfs").string(),
                    type1 = (folder / "type1.kvfs").string();

  const size_t mark = token.CommandLog().size();
  const size_t threads = ThreadCount();
  // Holds the object the last failed start left behind, to show that the next start releases it.
  std::weak_ptr<KV520::CKV520Vfs> leftOver;
  // A null path is refused the same way as a missing file, a malformed file or a file of the wrong
  // card type.
  for (const char* path : {missing.c_str(), garbage.c_str(), type1.c_str(), static_cast<const char*>(nullptr)}) {
    EXPECT_EQ(StartVfsDownload(token.Context(), path), kInvalidThreadHandle) << (path ? path : "null");
    EXPECT_EQ(LastVfsDownloadStart(), VfsDownloadStart::ImageNotLoaded);
    ASSERT_NE(theDownloadVfs, nullptr);
    EXPECT_EQ(theDownloadVfs->GetRoot(), nullptr);  // an object without a tree stays
    leftOver = theDownloadVfs;
  }
  // Equal counts show that none of the failed starts created a thread.
  EXPECT_EQ(ThreadCount(), threads);
  EXPECT_EQ(token.CommandLog().size(), mark);  // nothing was sent

  // The next start replaces the object the failed one left.
  EXPECT_EQ(token.Download(good).exitCode, 0u);
  EXPECT_TRUE(leftOver.expired());
  EXPECT_EQ(LastVfsDownloadStart(), VfsDownloadStart::Started);
}

TEST(VfsDownload, ASecondStartIsRefusedWhileADownloadRuns) {
  TokenUnderTest token;
  const auto full = FullCapacityImage();
  const std::string fullPath = token.Save(*full, "full.kvfs");
  KV520::CKV520Vfs small(0);
  const std::string smallPath = token.Save(small, "small.kvfs");
  token.SelectRootWithDevPin();

  // With the daemon stopped, the second start is tried while the first writer is still running,
  // whatever the timing.
  token.Daemon().Signal(SIGSTOP);  // the writer's first call waits for the token
  const ThreadHandle first = StartVfsDownload(token.Context(), fullPath.c_str());
  ASSERT_NE(first, kInvalidThreadHandle);
  // Kept so that the object itself, not just its contents, can be compared after the refused
  // start.
  const std::shared_ptr<KV520::CKV520Vfs> written = theDownloadVfs;

  EXPECT_EQ(StartVfsDownload(token.Context(), smallPath.c_str()), kInvalidThreadHandle);
  EXPECT_EQ(LastVfsDownloadStart(), VfsDownloadStart::AlreadyRunning);
  EXPECT_EQ(theDownloadVfs, written);  // the running thread's image is left alone
  // The refused start left the counters alone: the total is still the full image's.
  EXPECT_EQ(theDownloadTotal, 61988u);
  EXPECT_EQ(WaitForThread(first, std::chrono::milliseconds(50)), ThreadWait::TimedOut);
  EXPECT_EQ(GetThreadExitCode(first), std::nullopt);

  // Resuming the daemon lets the first writer finish the whole image.
  token.Daemon().Signal(SIGCONT);
  ASSERT_EQ(WaitForThread(first, kWaitForever), ThreadWait::Ended);
  EXPECT_EQ(GetThreadExitCode(first), 0u);
  EXPECT_TRUE(CloseThreadHandle(first));
  EXPECT_EQ(TreeDifferences(*full, *token.StoredImage()), std::vector<std::string>{});

  // Once it has ended, the next download starts.
  std::string rootDevPin(24, '\0');
  // The full image gave the root a developer PIN of its own, so the default PIN would no longer
  // verify.
  full->GetRoot()->GetDevPin(reinterpret_cast<uint8_t*>(rootDevPin.data()));
  token.SelectRootWithDevPin(rootDevPin);
  EXPECT_EQ(token.Download(smallPath).exitCode, 0u);
  EXPECT_EQ(TreeDifferences(small, *token.StoredImage()), std::vector<std::string>{});
}

// A stop request ends the writer at its next device call with kVfsDownloadStopped; the
// next start drops the request and writes the whole image.
TEST(VfsDownload, AStopRequestEndsTheWriterAndTheNextStartForgetsIt) {
  TokenUnderTest token;
  const auto full = FullCapacityImage();
  const std::string fullPath = token.Save(*full, "full.kvfs");
  token.SelectRootWithDevPin();

  token.Daemon().Signal(SIGSTOP);  // the writer's first call waits for the token
  const ThreadHandle first = StartVfsDownload(token.Context(), fullPath.c_str());
  ASSERT_NE(first, kInvalidThreadHandle);
  // The stop is requested while the writer waits on its first call.
  StopVfsDownload();
  token.Daemon().Signal(SIGCONT);
  ASSERT_EQ(WaitForThread(first, kWaitForever), ThreadWait::Ended);
  EXPECT_EQ(GetThreadExitCode(first), kVfsDownloadStopped);
  EXPECT_TRUE(CloseThreadHandle(first));
  // Stopped part-way: fewer bytes are done than the full image's total.
  EXPECT_LT(theDownloadDone.load(), theDownloadTotal.load());

  // The stop came at the latest after the erase that was under way: the token keeps its
  // root with the default PINs, or has none.
  if (token.StoredImage()->GetRoot() != nullptr) token.SelectRootWithDevPin();
  // The request from the stopped run is gone, so this start writes the whole image again.
  EXPECT_EQ(token.Download(fullPath).exitCode, 0u);
  EXPECT_EQ(TreeDifferences(*full, *token.StoredImage()), std::vector<std::string>{});
}

}  // namespace
