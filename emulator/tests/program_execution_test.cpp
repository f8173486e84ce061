// Token programs executed on the emulated token through the device library and kvtokend:
// SDCC-built programs (the kit's example and a probe of the execution rules) are written
// into the token with KVCreateFile and KVWriteFile and run with KVExecute.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <future>
#include <sys/wait.h>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "emulator/card_file_system.h"
#include "emulator/testing/token_daemon.h"
#include "kv520_32.h"
#include "vfs/kv520_vfs.h"

namespace {

using kv::emulator::testing::TokenDaemon;
using Bytes = std::vector<uint8_t>;

const std::string kDefaultUserPin = "40961375";
const std::string kDefaultDevPin = "409613754096137540961375";
constexpr const char* kBudget = "200000";

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }
std::string AsText(const Bytes& b) { return std::string(b.begin(), b.end()); }

Bytes ReadProgram(const char* path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "missing token program " << path;
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The daemon's stored image of token 0.
KV520::CKV520Vfs StoredImage(const TokenDaemon& daemon) {
  const auto folder = daemon.StateDir() / "token-0";
  KV520::CKV520Vfs image;
  for (const char* name : kv::emulator::kImageFileNames)
    if (std::filesystem::exists(folder / name)) {
      EXPECT_EQ(image.Load((folder / name).c_str()), KV520::VFS_OK);
    }
  return image;
}

Bytes StoredFile(const TokenDaemon& daemon, const char* folder, uint16_t id) {
  KV520::CKV520Vfs image = StoredImage(daemon);
  if (image.ChangeDir(folder) != KV520::VFS_OK) return {};
  const KV520::CFileHeader* file = image.FindFile(id);
  return file ? Bytes(file->GetData(), file->GetData() + file->GetSize()) : Bytes{};
}

// kvtokend with a small instruction budget and its first token, open.
class ProgramExecution : public ::testing::Test {
 protected:
  explicit ProgramExecution(const char* budget = kBudget)
      : daemon_(TokenDaemon::Options{1, true, {"--program-budget", budget}}) {
    Open();
  }
  ~ProgramExecution() override { KVClose(&context_); }

  void Open() {
    uint32_t count = 1;
    ASSERT_EQ(KVEnum(&context_, &count), KV_S_SUCCESS);
    ASSERT_EQ(KVOpen(&context_), KV_S_SUCCESS);
  }
  void Restart() {
    KVClose(&context_);
    daemon_.Stop();
    daemon_.Start();
    Open();
  }

  uint32_t Verify(const std::string& pin, uint32_t type) {
    return KVVerifyPin(&context_, reinterpret_cast<const uint8_t*>(pin.data()), static_cast<uint32_t>(pin.size()),
                       type);
  }
  // Puts a program file into the current directory and leaves the user PIN verified.
  void Install(const char* id, const Bytes& program, uint32_t type = FILE_TYPE_EXE) {
    ASSERT_FALSE(program.empty());
    ASSERT_EQ(Verify(kDefaultDevPin, KV_DEV_PIN), KV_S_SUCCESS);
    ASSERT_EQ(KVCreateFile(&context_, id, static_cast<uint32_t>(program.size()), type), KV_S_SUCCESS);
    ASSERT_EQ(KVWriteFile(&context_, id, 0, program.data(), static_cast<uint32_t>(program.size())), KV_S_SUCCESS);
    ASSERT_EQ(Verify(kDefaultUserPin, KV_USER_PIN), KV_S_SUCCESS);
  }

  struct Result {
    uint32_t code = 0;
    Bytes output;
  };
  Result Execute(const char* id, const Bytes& input) {
    Result r;
    uint8_t output[1024];
    uint32_t length = 0xFFFF;
    r.code = KVExecute(&context_, id, input.data(), static_cast<uint32_t>(input.size()), output, sizeof output,
                       &length);
    if (r.code == KV_S_SUCCESS) r.output.assign(output, output + length);
    return r;
  }
  // KV_GET_EF_INFO of a file of the current directory: ID and size (little-endian) and
  // type; empty when the file is missing.
  Bytes FileInfo(const char* id) {
    uint8_t out[5];
    uint32_t returned = 0;
    if (KVControl(&context_, KV_GET_EF_INFO, reinterpret_cast<const uint8_t*>(id), 4, out, 5, &returned) !=
        KV_S_SUCCESS)
      return {};
    return Bytes(out, out + returned);
  }

  TokenDaemon daemon_;
  KVContext context_{};
};

TEST_F(ProgramExecution, HelloTokenGreetsAndCountsItsRunsAcrossRestarts) {
  const Bytes program = ReadProgram(KV_HELLO_TOKEN_BINARY);
  Install("0010", program, FILE_TYPE_EXE);
  Install("0011", program, FILE_TYPE_INTERNAL_EXE);

  EXPECT_EQ(AsText(Execute("0010", Text("world")).output), "Hello from the KV520, run 1: world");
  EXPECT_EQ(AsText(Execute("0011", Text("again")).output), "Hello from the KV520, run 2: again");
  EXPECT_EQ(StoredFile(daemon_, "\\", 0x0C01), (Bytes{0, 0, 0, 2}));

  Restart();
  ASSERT_EQ(Verify(kDefaultUserPin, KV_USER_PIN), KV_S_SUCCESS);
  const Bytes input(256, 'x');
  const Result third = Execute("0010", input);
  ASSERT_EQ(third.code, KV_S_SUCCESS);
  EXPECT_EQ(AsText(third.output), "Hello from the KV520, run 3: " + std::string(256, 'x'));
  EXPECT_EQ(FileInfo("0C01"), (Bytes{0x01, 0x0C, 4, 0, FILE_TYPE_DATA}));
}

TEST_F(ProgramExecution, HelloTokenAnswersWithoutItsCounterWhenThereIsNoRoom) {
  const Bytes program = ReadProgram(KV_HELLO_TOKEN_BINARY);
  // A directory that holds the program and nothing more (102 bytes of directory, 16 of file).
  ASSERT_EQ(Verify(kDefaultDevPin, KV_DEV_PIN), KV_S_SUCCESS);
  ASSERT_EQ(KVCreateDir(&context_, "0200", static_cast<uint32_t>(102 + 16 + program.size()), KV_SUB_DIR),
            KV_S_SUCCESS);
  Install("0010", program);
  EXPECT_EQ(AsText(Execute("0010", Text("world")).output),
            "Hello from the KV520, no counter (status 12): world");
  EXPECT_EQ(FileInfo("0C01"), Bytes{});
}

TEST_F(ProgramExecution, TheProgramFindsTheCommandsInputAndAnswersItsLastResponse) {
  Install("0010", ReadProgram(KV_EXEC_PROBE_BINARY));

  Bytes full(256);
  for (size_t i = 0; i < full.size(); ++i) full[i] = static_cast<uint8_t>(i * 7 + 1);
  full[0] = 'E';
  // The input block as the program sees it: the length (0x0100, big-endian), then the bytes.
  Bytes block(2 + full.size());
  block[0] = 0x01;
  block[1] = 0x00;
  std::copy(full.begin(), full.end(), block.begin() + 2);

  const struct Case {
    const char* what;
    Bytes input;
    Bytes output;
  } cases[] = {
      {"input block of one byte", Text("E"), {0x00, 0x01, 'E'}},
      {"input block of 256 bytes", full, block},
      {"_get_input of part of the input", Text("G\x04zz-not-asked"), {0, 'G', 4, 'z', 'z'}},
      {"_get_input beyond the input", Text("G\x06"), {0, 'G', 6, 0, 0, 0, 0}},
      {"the last of two responses", Text("T"), Text("second")},
      {"no response", Text("?"), {}},
      {"the largest response", {'R', 0x03, 0xFE}, Bytes(1022, 0)},
  };
  for (const Case& c : cases) {
    const Result r = Execute("0010", c.input);
    EXPECT_EQ(r.code, KV_S_SUCCESS) << c.what;
    EXPECT_EQ(r.output, c.output) << c.what;
  }

  // Input beyond the input block, and a response beyond what an answer carries.
  EXPECT_EQ(Execute("0010", Bytes(257, 'E')).code, KV_E_INVALID_PARAMETER);
  EXPECT_EQ(Execute("0010", {'R', 0x03, 0xFF}).code, 0x64F1u);
  EXPECT_NE(daemon_.Output().find("program 0010: refused: a response of 1023 bytes"), std::string::npos)
      << daemon_.Output();
}

TEST_F(ProgramExecution, FilesWrittenByAProgramPersistInItsOwnDirectory) {
  ASSERT_EQ(Verify(kDefaultDevPin, KV_DEV_PIN), KV_S_SUCCESS);
  ASSERT_EQ(KVCreateDir(&context_, "0100", 2000, KV_SUB_DIR), KV_S_SUCCESS);  // and selects it
  Install("0010", ReadProgram(KV_EXEC_PROBE_BINARY));

  EXPECT_EQ(Execute("0010", Text("Wfirst")).output, (Bytes{0, 0, 0}));
  // Still in the directory with the user PIN verified: the file is opened, not created.
  EXPECT_EQ(Execute("0010", Text("WFIRST!")).output, (Bytes{0, 0, 0}));
  EXPECT_EQ(FileInfo("0020"), (Bytes{0x20, 0x00, 16, 0, FILE_TYPE_DATA}));

  Restart();
  Bytes expected = Text("FIRST!");
  expected.resize(16, 0);
  EXPECT_EQ(StoredFile(daemon_, "\\0100", 0x0020), expected);
  ASSERT_EQ(KVChangeDir(&context_, "\\0100"), KV_S_SUCCESS);
  EXPECT_EQ(FileInfo("0020"), (Bytes{0x20, 0x00, 16, 0, FILE_TYPE_DATA}));
  ASSERT_EQ(KVChangeDir(&context_, "\\"), KV_S_SUCCESS);
  EXPECT_EQ(FileInfo("0020"), Bytes{});  // not in the root
}

TEST_F(ProgramExecution, AProgramReachesTheCryptographicCalls) {
  Install("0010", ReadProgram(KV_EXEC_PROBE_BINARY));
  // SHA-1 of "abc" computed by the card OS for the program.
  const Result r = Execute("0010", {'H', 'a', 'b', 'c'});
  ASSERT_EQ(r.code, KV_S_SUCCESS);
  const Bytes expected = {0x00, 0x00, 0x00, 0xA9, 0x99, 0x3E, 0x36, 0x47, 0x06, 0x81, 0x6A, 0xBA, 0x3E,
                          0x25, 0x71, 0x78, 0x50, 0xC2, 0x6C, 0x9C, 0xD0, 0xD8, 0x9D};
  EXPECT_EQ(r.output, expected);
}

TEST_F(ProgramExecution, AProgramWithoutExitIsStoppedByTheBudgetAndKeepsNothing) {
  Install("0010", ReadProgram(KV_EXEC_PROBE_BINARY));
  EXPECT_EQ(Execute("0010", Text("Lchanges")).code, 0x64F0u);
  EXPECT_EQ(FileInfo("0021"), Bytes{});  // written before the loop, dropped with the run
  EXPECT_NE(daemon_.Output().find(std::string("program 0010: stopped: no _exit within ") + kBudget + " instructions"),
            std::string::npos)
      << daemon_.Output();

  // The token goes on answering, and the next run is a fresh one.
  EXPECT_EQ(Execute("0010", Text("Wafter")).output, (Bytes{0, 0, 0}));
  EXPECT_EQ(FileInfo("0020"), (Bytes{0x20, 0x00, 16, 0, FILE_TYPE_DATA}));
}

// A budget of days: only the daemon's own end can stop the endless program.
class EndlessProgram : public ProgramExecution {
 protected:
  EndlessProgram() : ProgramExecution("1000000000000000") {}
};

// SIGTERM and SIGINT end the daemon while a program runs. The caller's token went away
// during the call: KVExecute says so (KV_E_COMM_ERROR), with no verdict of the token's
// (the budget is far from spent), and the run keeps nothing.
TEST_F(EndlessProgram, AStopWhileAProgramRunsReadsAsATokenThatWentAway) {
  Install("0010", ReadProgram(KV_EXEC_PROBE_BINARY));
  size_t stops = 0;
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    auto execution = std::async(std::launch::async, [this] { return Execute("0010", Text("Lchanges")).code; });
    // The command is on the token once no answer has come for a while.
    ASSERT_EQ(execution.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);

    auto stop = std::async(std::launch::async, [this, signal] { return daemon_.Stop(signal); });
    if (stop.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      daemon_.Signal(SIGKILL);
      FAIL() << "kvtokend did not end within 5 s of the signal";
    }
    const int status = stop.get();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << daemon_.Output();
    EXPECT_EQ(execution.get(), KV_E_COMM_ERROR);
    const std::string output = daemon_.Output();
    size_t told = 0;
    for (size_t at = 0; (at = output.find("program 0010: stopped: the token is shutting down", at)) != std::string::npos;
         ++at)
      ++told;
    EXPECT_EQ(told, ++stops) << output;

    daemon_.Start();
    Open();
    EXPECT_EQ(FileInfo("0021"), Bytes{}) << "the interrupted run keeps nothing";
    ASSERT_EQ(Verify(kDefaultUserPin, KV_USER_PIN), KV_S_SUCCESS);
  }
}

TEST_F(ProgramExecution, CardOsErrorsGoToTheDaemonsLog) {
  Install("0010", ReadProgram(KV_EXEC_PROBE_BINARY));
  EXPECT_EQ(Execute("0010", Text("M")).output, Bytes{KV520::VFS_E_FILE_NOT_FOUND});
  EXPECT_NE(daemon_.Output().find("token-0: program 0010: *** _read error :文件没找到\n"), std::string::npos)
      << daemon_.Output();
}

TEST_F(ProgramExecution, ChangesThatCannotBeStoredAreUndone) {
  Install("0010", ReadProgram(KV_EXEC_PROBE_BINARY));
  // The name the next image would be stored under is taken by a folder.
  const auto folder = daemon_.StateDir() / "token-0";
  for (const char* name : kv::emulator::kImageFileNames)
    if (!std::filesystem::exists(folder / name)) std::filesystem::create_directories(folder / name / "blocked");
  EXPECT_EQ(Execute("0010", Text("Wlost")).code, KV_E_GENERAL_FILESYSTEM);
  EXPECT_EQ(FileInfo("0020"), Bytes{});
  // A run that changes nothing needs nothing stored. (The failed store loaded the stored
  // state back, which verifies nothing, as after every change that cannot be kept.)
  ASSERT_EQ(Verify(kDefaultUserPin, KV_USER_PIN), KV_S_SUCCESS);
  EXPECT_EQ(Execute("0010", Text("T")).output, Text("second"));
}

}  // namespace
