// One token, one lock: processes that reach one kvtokend token through different spellings
// of its path, or while the files in the kit's folders are removed or replaced, never run
// two exchanges with it at once. Real client processes against kvtokend, every answer
// checked.
//
// The scene of every case: a token kept busy by a call given up (so that nobody holds the
// lock while the token works), then P and N each give up a call behind it, so both must
// agree a new channel key before their next command. P starts a call; 0.1 s later N starts
// one. The key request and its answer travel in plain and alike on every handle, so were
// P's and N's exchanges not serialised, N would take P's key answer and then P's answer.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "client_process.h"
#include "device_helpers.h"
#include "emulator/testing/token_daemon.h"
#include "platform/hex_digits.h"
#include "platform/runtime_folders.h"

namespace {

using namespace std::chrono_literals;
using kv::devlib::testing::AllOutput;
using kv::devlib::testing::Client;
using kv::devlib::testing::Go;
using kv::devlib::testing::NextLine;
using kv::devlib::testing::Spawn;
using kv::devlib::testing::Wait;
using kv::emulator::testing::TokenDaemon;
namespace fs = std::filesystem;

class OneLockPerToken : public ::testing::Test {
 protected:
  // Runs a client to its end; its output after what was read of it, which must carry no
  // wrong answer.
  static std::string Finish(Client& client) {
    const std::string output = AllOutput(client);
    const int status = Wait(client);
    EXPECT_EQ(output.find("WRONG"), std::string::npos) << "a call succeeded with another call's answer:\n" << output;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 1) << output;
    return output;
  }

  // The token's serial number as the client's --serial takes it.
  std::string Serial() {
    KVContext context{};
    EXPECT_EQ(kv::devlib::testing::OpenFirstToken(context), KV_S_SUCCESS);
    EXPECT_EQ(KVClose(&context), KV_S_SUCCESS);
    return kv::platform::HexText(context.bID, sizeof context.bID);
  }

  // The scene above. P reaches the token through the runtime folder `pFolder`, N through
  // `nFolder`; `meddle` runs before P's call and again before N's. P echoes 800 bytes that
  // the token holds 400 ms; N runs `nStep` (a call of the exchange client).
  void RenewBothKeysBehindABusyToken(const fs::path& pFolder, const fs::path& nFolder, const std::string& nStep,
                                     const std::function<void()>& meddle) {
    const std::string serial = Serial();
    auto folder = [](const fs::path& f) { return std::string(kv::platform::kRuntimeDirVariable) + "=" + f.string(); };
    Client busy = Spawn({"0", "0", "9", "--steps", "G,L100,A1000"});
    Client p = Spawn({"0", "0", "1", "--steps", "G,L50,X,G,L3000,Y400/800"}, nullptr, {folder(pFolder)});
    Client n = Spawn({"0", "0", "2", "--steps", "G,L50,X,G,L3000," + nStep, "--serial", serial}, nullptr,
                     {folder(nFolder)});
    for (Client* client : {&busy, &p, &n}) ASSERT_EQ(NextLine(*client), "opened");
    Go(busy);
    EXPECT_EQ(NextLine(busy), "A failed F0000003");
    for (Client* client : {&p, &n}) {
      Go(*client);
      EXPECT_EQ(NextLine(*client), "X failed F0000003");
    }
    meddle();
    Go(p);
    std::this_thread::sleep_for(100ms);
    meddle();
    Go(n);
    EXPECT_EQ(Finish(p), "Y ok\n");
    EXPECT_EQ(Finish(n), nStep.substr(0, 1) + " ok\n");
    EXPECT_EQ(Finish(busy), "");
  }

  TokenDaemon daemon_;
};

// Through <root>/run and <root>/./run, and through a symbolic link to the daemon's folder:
// one token, one lock, so N waits for P's call and agrees a key of its own.
TEST_F(OneLockPerToken, EverySpellingOfTheTokensPathMeetsOneLock) {
  fs::create_directory_symlink(daemon_.Folder(), daemon_.Folder() / "alias");
  const struct Spelling {
    const char* what;
    fs::path folder;
  } spellings[] = {
      {"run and ./run", daemon_.Folder() / "." / "run"},
      {"through a symbolic link to a parent", daemon_.Folder() / "alias" / "run"},
  };
  for (const Spelling& spelling : spellings) {
    // The library passes over a device path longer than its 288-byte field.
    if ((spelling.folder / "kvtoken-0.sock").string().size() > 288) {
      std::printf("skipped (the daemon's folder lies too deep for this spelling): %s\n", spelling.what);
      continue;
    }
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(std::string(spelling.what) + ", round " + std::to_string(round));
      RenewBothKeysBehindABusyToken(daemon_.RuntimeDir(), spelling.folder, "Z/800", [] {});
    }
  }
}

// Every file in the daemon's folders but its sockets and the tokens' state: whatever the
// kit keeps there beside the sockets.
std::vector<fs::path> FilesBesideTheSockets(const TokenDaemon& daemon) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(daemon.Folder())) {
    if (entry.path().string().rfind(daemon.StateDir().string(), 0) == 0) continue;
    if (entry.is_regular_file() && entry.path().filename() != "kvtokend.log") files.push_back(entry.path());
  }
  return files;
}

// The files beside the sockets are removed, or replaced by new files under their names,
// before P's call and again while it runs, before N's call (an echo, or a new open that must
// read the token's own information). No call crosses another, whatever is done to any name.
TEST_F(OneLockPerToken, NothingDoneToAFileNameLetsTwoCallsCross) {
  const struct Meddling {
    const char* what;
    std::function<void(const fs::path&)> apply;
  } meddlings[] = {
      {"removed", [](const fs::path& file) { fs::remove(file); }},
      {"replaced",
       [](const fs::path& file) {
         const fs::path fresh = file.string() + ".new";
         std::ofstream(fresh) << "new";
         fs::rename(fresh, file);
       }},
  };
  for (const Meddling& meddling : meddlings) {
    for (const char* nStep : {"Z/800", "O"}) {
      SCOPED_TRACE(std::string(meddling.what) + ", N's call " + nStep);
      RenewBothKeysBehindABusyToken(daemon_.RuntimeDir(), daemon_.RuntimeDir(), nStep, [&] {
        for (const fs::path& file : FilesBesideTheSockets(daemon_)) meddling.apply(file);
      });
    }
  }
}

}  // namespace
