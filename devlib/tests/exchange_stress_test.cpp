// Several processes with several threads each send commands to one token at once: every
// answer must reach its sender, and the token must never see one exchange's reports
// interleaved with another's. And, run by hand, a long stress of processes that give up
// calls and are killed while the names around the token's socket are meddled with.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "client_process.h"
#include "device_helpers.h"
#include "emulator/testing/token_daemon.h"
#include "platform/runtime_folders.h"
#include "platform/testing/temp_dir.h"

extern char** environ;

namespace {

struct Statistics {
  uint32_t commands, reports, interleavedReports, malformedReports, keyRequests;
};

Statistics ReadStatistics(const KVContext& context) {
  auto command = kv::devlib::testing::MakeCommand(0xD1);
  EXPECT_EQ(kv::devlib::testing::Send(context, command), KV_S_SUCCESS);
  EXPECT_EQ(command.wReplyLen, 20);
  uint32_t v[5];
  for (int i = 0; i < 5; ++i) {
    const uint8_t* p = command.bCommand + 6 + 4 * i;
    v[i] = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
  }
  return {v[0], v[1], v[2], v[3], v[4]};
}

TEST(ExchangeStress, ProcessesAndThreadsNeverInterleave) {
  kv::emulator::testing::TokenDaemon daemon(1);
  constexpr int kProcesses = 4, kThreads = 4, kExchanges = 30;

  std::vector<pid_t> clients;
  for (int p = 0; p < kProcesses; ++p) {
    std::vector<std::string> args = {KV_EXCHANGE_CLIENT_PATH, std::to_string(kThreads), std::to_string(kExchanges),
                                     std::to_string(p + 1)};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    clients.push_back(pid);
  }
  for (pid_t pid : clients) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a client saw a wrong answer";
  }

  KVContext context{};
  uint32_t count = 1;
  ASSERT_EQ(KVEnum(&context, &count), KV_S_SUCCESS);
  ASSERT_EQ(KVOpen(&context), KV_S_SUCCESS);
  const Statistics s = ReadStatistics(context);
  EXPECT_EQ(s.interleavedReports, 0u);
  EXPECT_EQ(s.malformedReports, 0u);
  // Each client process: the exchanges plus three commands of its KVOpen; here one more open.
  EXPECT_EQ(s.commands, uint32_t{kProcesses * (kThreads * kExchanges + 3) + 3 + 1});
  EXPECT_EQ(s.keyRequests, uint32_t{kProcesses + 1});
  EXPECT_EQ(KVClose(&context), KV_S_SUCCESS);
}

}  // namespace

namespace {

using kv::devlib::testing::Client;
using kv::devlib::testing::Go;
using kv::devlib::testing::NextLine;
using kv::devlib::testing::Spawn;
using kv::devlib::testing::Wait;
namespace fs = std::filesystem;

// A process of the stress below and what it has told.
struct Stressed {
  Client client;
  std::string pending;  // output not yet a whole line
  uint32_t calls = 0, failed = 0, wrong = 0;
  bool openFailed = false, done = false, ended = false;

  // Takes what the process printed (read without blocking).
  void Read() {
    char buffer[512];
    const ssize_t got = ::read(client.output, buffer, sizeof buffer);
    if (got == 0) ended = true;  // it ended before its calls did (no token found)
    if (got <= 0) return;
    pending.append(buffer, static_cast<size_t>(got));
    for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
      const std::string line = pending.substr(0, end);
      if (line.rfind("open failed", 0) == 0) openFailed = true;
      if (line == "done") done = true;
      std::sscanf(line.c_str(), "tally %u %u %u", &calls, &failed, &wrong);
    }
  }
};

// What happens to the names around the token's socket during the stress: every entry of
// the runtime folder (the socket, the daemon's lock file) and the folder "locks" where
// earlier kits kept device lock files, removed, replaced by another file, renamed away, or
// made a FIFO, a symbolic link or a folder. A socket taken away comes back after a while.
class NameMeddler {
 public:
  NameMeddler(const fs::path& runtime, std::mt19937& rng) : runtime_(runtime), rng_(rng) {}

  // One meddling with a name chosen at random.
  void Meddle() {
    Restore();
    std::vector<fs::path> names = {runtime_ / "locks", runtime_ / "locks" / "Local__token.lock"};
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(runtime_, ec)) names.push_back(entry.path());
    const fs::path name = names[rng_() % names.size()];
    const bool socket = name.extension() == ".sock";
    if (socket) {
      hidden_ = name;
      fs::rename(name, Hidden(), ec);
    } else {
      fs::remove_all(name, ec);
    }
    switch (rng_() % 6) {
      case 0: break;  // removed, or renamed away
      case 1: std::ofstream(name) << "planted"; break;
      case 2: ::mkfifo(name.c_str(), 0600); break;
      case 3: fs::create_symlink("/dev/null", name, ec); break;
      case 4: fs::create_directory(name, ec); break;
      default: {
        const fs::path other = runtime_ / "replacement";
        std::ofstream(other) << "replacement";
        fs::rename(other, name, ec);
      }
    }
    ++count;
  }

  // Puts a socket taken away back in its place.
  void Restore() {
    if (hidden_.empty()) return;
    std::error_code ec;
    fs::remove_all(hidden_, ec);
    fs::rename(Hidden(), hidden_, ec);
    hidden_.clear();
  }

  unsigned count = 0;

 private:
  fs::path Hidden() const { return runtime_ / ".hidden-socket"; }

  fs::path runtime_;
  std::mt19937& rng_;
  fs::path hidden_;
};

// Run by hand (a disabled test, not in CI), for example for 240 s:
//   KV_STRESS_SECONDS=240 build/devlib/devlib_device_tests
//     --gtest_also_run_disabled_tests --gtest_filter='ExchangeStress.DISABLED_*'
// 40 processes call for KV_STRESS_SECONDS (default 60) with report limits of 2 to 2000 ms,
// giving up the calls the token holds longer, each reaching the token through one of three
// spellings of its runtime folder (run, ./run, a symbolic link to its parent). Meanwhile one
// of them is killed with SIGKILL every 0.3 to 1.5 s and a new one takes its place, a name
// around the socket is meddled with every 0.1 to 0.5 s (NameMeddler), and the daemon is
// stopped (SIGSTOP) for 0.2 to 1 s every 5 to 15 s. Every answer is checked. Once the token
// is idle, every process still there makes one call at a 3 s limit: none may be locked out.
TEST(ExchangeStress, DISABLED_FortyProcessesGivingUpKilledAndMeddledWith) {
  kv::emulator::testing::TokenDaemon daemon(1);
  fs::create_directory_symlink(daemon.Folder(), daemon.Folder() / "alias");
  const fs::path spellings[] = {daemon.RuntimeDir(), daemon.Folder() / "." / "run", daemon.Folder() / "alias" / "run"};
  const char* seconds = std::getenv("KV_STRESS_SECONDS");
  const auto length = std::chrono::seconds(seconds != nullptr ? std::atoi(seconds) : 60);
  const auto end = std::chrono::steady_clock::now() + length;
  std::mt19937 rng(std::random_device{}());
  NameMeddler meddler(daemon.RuntimeDir(), rng);
  int next = 1;
  auto start = [&] {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    auto process = std::make_unique<Stressed>();
    const std::string folder =
        std::string(kv::platform::kRuntimeDirVariable) + "=" + spellings[next % std::size(spellings)].string();
    process->client = Spawn({"0", "0", std::to_string(next++), "--stress", std::to_string(std::max<int64_t>(left.count(), 1))},
                            nullptr, {folder});
    ::fcntl(process->client.output, F_SETFL, O_NONBLOCK);
    return process;
  };
  std::vector<std::unique_ptr<Stressed>> processes;
  for (int i = 0; i < 40; ++i) processes.push_back(start());

  uint32_t calls = 0, failed = 0, wrong = 0, kills = 0, failedOpens = 0, stops = 0;
  auto count = [&](const Stressed& p) {
    calls += p.calls;
    failed += p.failed;
    wrong += p.wrong;
    failedOpens += p.openFailed || (p.ended && !p.done) ? 1 : 0;
  };
  const auto now0 = std::chrono::steady_clock::now();
  auto nextKill = now0, nextMeddling = now0, nextStop = now0 + std::chrono::seconds(5);
  for (;;) {
    std::vector<pollfd> polls;
    for (const auto& p : processes) polls.push_back(pollfd{p->client.output, POLLIN, 0});
    ::poll(polls.data(), polls.size(), 50);
    for (const auto& p : processes) p->Read();
    const auto now = std::chrono::steady_clock::now();
    const bool meddling = now < end - std::chrono::seconds(2);
    if (meddling && now >= nextKill) {
      const size_t victim = rng() % processes.size();
      ::kill(processes[victim]->client.pid, SIGKILL);
      processes[victim]->Read();
      Wait(processes[victim]->client);
      count(*processes[victim]);
      ++kills;
      processes[victim] = start();
      nextKill = now + std::chrono::milliseconds(300 + rng() % 1200);
    }
    if (meddling && now >= nextMeddling) {
      meddler.Meddle();
      nextMeddling = now + std::chrono::milliseconds(100 + rng() % 400);
    }
    if (meddling && now >= nextStop) {
      daemon.Signal(SIGSTOP);
      std::this_thread::sleep_for(std::chrono::milliseconds(200 + rng() % 800));
      daemon.Signal(SIGCONT);
      ++stops;
      nextStop = now + std::chrono::milliseconds(5000 + rng() % 10000);
    }
    if (!meddling) meddler.Restore();
    if (std::all_of(processes.begin(), processes.end(), [](const auto& p) { return p->done || p->ended; })) break;
  }
  meddler.Restore();

  {
    // A call of this process goes out behind every other: once it is answered, so are they.
    kv::platform::testing::ScopedEnv limit(kv::platform::kReportTimeoutVariable, "30000");
    KVContext context{};
    ASSERT_EQ(kv::devlib::testing::OpenFirstToken(context), KV_S_SUCCESS);
    EXPECT_EQ(KVClose(&context), KV_S_SUCCESS);
  }
  int lockedOut = 0, after = 0;
  for (const auto& p : processes) {
    ::fcntl(p->client.output, F_SETFL, 0);
    if (p->done) {
      Go(p->client);
      const std::string line = NextLine(p->client);
      ++after;
      if (line == "after WRONG") ++wrong;
      if (line != "after ok" && line != "after WRONG") ++lockedOut;
      EXPECT_EQ(line, "after ok") << "process " << p->client.pid;
    }
    Wait(p->client);
    count(*p);
  }
  std::printf("stress: %u calls (%u failed), %u wrong, %d of %d locked out after, %u kills, %u failed opens, "
              "%u meddlings, %u daemon stops, %lld s\n",
              calls, failed, wrong, lockedOut, after, kills, failedOpens, meddler.count, stops,
              static_cast<long long>(length.count()));
  EXPECT_EQ(wrong, 0u);
  EXPECT_EQ(lockedOut, 0);
}

}  // namespace
