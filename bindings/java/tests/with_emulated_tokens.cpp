// Runs one command (a JVM running a Jbridge test) beside its own kvtokend, then checks the
// token files the command said it wrote.
//
//   jbridge_with_tokens <tokens> <program> [arguments...]
//
// With <tokens> above 0 a kvtokend of the build serves that many emulated tokens in a
// temporary folder; with 0 no daemon runs and the command finds no token. Either way the
// command runs with KV520_RUNTIME_DIR, KV520_STATE_DIR and XDG_CONFIG_HOME in that folder,
// so nothing of the user's is read or written, and with JBRIDGE_EXPECTED_FILES naming an
// empty folder. For every file the command leaves there as
// <token>/<directory ID>/.../<file ID>, the token's file at that path must hold exactly the
// file's bytes once the command has ended and the daemon has stopped: this is how a test
// shows that what it wrote through the natives reached the token.
//
// Exit status: the command's when it and every token file check pass; 1 when a check
// fails or the command died of a signal; 2 for wrong arguments or a daemon that does not
// start.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "emulator/card_file_system.h"
#include "emulator/testing/token_daemon.h"
#include "platform/runtime_folders.h"
#include "platform/testing/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using kv::emulator::testing::TokenDaemon;
using kv::platform::testing::ScopedEnv;
using kv::platform::testing::TempDir;

constexpr const char* kExpectedFilesVariable = "JBRIDGE_EXPECTED_FILES";

// A text of decimal digits only.
bool IsNumber(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// A four-digit hexadecimal ID, or nothing.
std::optional<uint16_t> ParseId(const std::string& text) {
  if (text.size() != 4 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }))
    return std::nullopt;
  return static_cast<uint16_t>(std::stoul(text, nullptr, 16));
}

std::string Hex(const uint8_t* bytes, size_t n) {
  std::string text;
  char digits[4];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
    text += digits;
  }
  return text;
}

// Compares one expected file with the token's file it names; prints what differs.
bool CheckTokenFile(const fs::path& stateDir, const fs::path& expectedRoot, const fs::path& expected) {
  const fs::path relative = fs::relative(expected, expectedRoot);
  std::vector<std::string> parts;
  for (const auto& part : relative) parts.push_back(part.string());
  std::optional<uint16_t> fileId = parts.size() >= 2 ? ParseId(parts.back()) : std::nullopt;
  std::string directory = "\\";
  for (size_t i = 1; i + 1 < parts.size(); ++i) {
    if (!ParseId(parts[i])) fileId.reset();
    directory += (i > 1 ? "\\" : "") + parts[i];
  }
  if (!fileId || !IsNumber(parts[0])) {
    std::printf("token file %s: not <token>/<directory ID>/.../<file ID>\n", relative.c_str());
    return false;
  }

  std::ifstream in(expected, std::ios::binary);
  const std::vector<uint8_t> want((std::istreambuf_iterator<char>(in)), {});
  kv::emulator::CardFileSystem card(stateDir / ("token-" + parts[0]));
  if (!card.HasRoot() || card.Image().ChangeDir(directory.c_str()) != KV520::VFS_OK) {
    std::printf("token file %s: token %s has no directory %s\n", relative.c_str(), parts[0].c_str(),
                directory.c_str());
    return false;
  }
  const KV520::CFileHeader* file = card.Image().FindFile(*fileId);
  if (file == nullptr) {
    std::printf("token file %s: no such file on the token\n", relative.c_str());
    return false;
  }
  const std::vector<uint8_t> have(file->GetData(), file->GetData() + file->GetSize());
  if (have != want) {
    std::printf("token file %s differs\n  expected %s\n  on token %s\n", relative.c_str(),
                Hex(want.data(), want.size()).c_str(), Hex(have.data(), have.size()).c_str());
    return false;
  }
  return true;
}

// Runs the command to its end; returns its exit status, or -1 when it did not exit.
int Run(char** argv) {
  pid_t pid = 0;
  if (const int error = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv, environ); error != 0) {
    std::printf("cannot start %s: %s\n", argv[0], std::strerror(error));
    return -1;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  std::printf("%s ended by signal %d\n", argv[0], WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  return -1;
}

int RunWithTokens(unsigned tokens, char** command) {
  std::unique_ptr<TokenDaemon> daemon;
  std::unique_ptr<TempDir> alone;
  std::vector<std::unique_ptr<ScopedEnv>> environment;
  if (tokens > 0) {
    daemon = std::make_unique<TokenDaemon>(tokens);
  } else {
    alone = std::make_unique<TempDir>("jbridge-");
    for (const char* variable : {kv::platform::kRuntimeDirVariable, kv::platform::kStateDirVariable})
      environment.push_back(std::make_unique<ScopedEnv>(variable, (alone->Path() / variable).string()));
  }
  const fs::path folder = daemon ? daemon->Folder() : alone->Path();
  const fs::path expectedRoot = folder / "expected";
  fs::create_directories(expectedRoot);
  fs::create_directories(folder / "config");
  environment.push_back(std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", (folder / "config").string()));
  environment.push_back(std::make_unique<ScopedEnv>(kExpectedFilesVariable, expectedRoot.string()));

  const int status = Run(command);
  if (status != 0) return status < 0 ? 1 : status;

  std::vector<fs::path> expected;
  for (const auto& entry : fs::recursive_directory_iterator(expectedRoot))
    if (entry.is_regular_file()) expected.push_back(entry.path());
  if (expected.empty()) return 0;
  if (!daemon) {
    std::printf("token files expected, but no token was served\n");
    return 1;
  }
  daemon->Stop();  // every change is stored; nothing moves while the files are read
  std::sort(expected.begin(), expected.end());
  bool ok = true;
  for (const auto& path : expected) ok = CheckTokenFile(daemon->StateDir(), expectedRoot, path) && ok;
  std::printf("token files: %zu checked, %s\n", expected.size(), ok ? "all as expected" : "some differ");
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || !IsNumber(argv[1]) || std::strlen(argv[1]) > 3) {
    std::printf("usage: %s <tokens> <program> [arguments...]\n", argv[0]);
    return 2;
  }
  try {
    return RunWithTokens(static_cast<unsigned>(std::stoul(argv[1])), argv + 2);
  } catch (const std::exception& e) {
    std::printf("%s\n", e.what());
    return 2;
  }
}
