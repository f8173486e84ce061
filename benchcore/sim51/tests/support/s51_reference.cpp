// Drives ucsim's s51 without a terminal: commands come from a file on stdin, each dump is
// redirected into a file of its own in a temporary folder, and the folder is removed
// afterwards.
#include "s51_reference.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace sim51test {
namespace {

// Makes a unique directory under TMPDIR (or /tmp when TMPDIR is unset or empty) and removes it
// with everything in it on destruction. path() stays empty when mkdtemp failed, so callers check
// it first. Copying is deleted so exactly one object removes the folder.
class TempFolder {
 public:
  TempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/s51ref.XXXXXX";
    // mkdtemp replaces the six X characters in place, so `pattern` holds the created name on
    // success.
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    // Errors are swallowed so the destructor cannot throw.
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path) {
  // A file that cannot be opened gives an empty string.
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Parses the lines "0xADDR b0 b1 ... b15 text" of `dump /h ... 16` into memory[ADDR - base ...].
bool ParseDump(const std::string& text, uint32_t base, uint8_t* memory, size_t size) {
  std::istringstream lines(text);
  std::string line;
  size_t filled = 0;
  while (std::getline(lines, line)) {
    std::istringstream tokens(line);
    std::string addressToken;
    // Lines that do not start with "0x" (prompts, blank lines) are skipped.
    if (!(tokens >> addressToken) || addressToken.rfind("0x", 0) != 0) continue;
    const uint32_t address = static_cast<uint32_t>(std::stoul(addressToken, nullptr, 16));
    for (int i = 0; i < 16; ++i) {
      std::string byteToken;
      // Each address line must carry exactly 16 two-digit byte tokens, or the whole dump is
      // rejected.
      if (!(tokens >> byteToken) || byteToken.size() != 2) return false;
      const uint32_t offset = address + static_cast<uint32_t>(i) - base;
      if (offset >= size) return false;
      memory[offset] = static_cast<uint8_t>(std::stoul(byteToken, nullptr, 16));
      ++filled;
    }
  }
  // True only when exactly `size` bytes were filled, e.g. 256 for iram from 16 lines, so a
  // truncated dump fails.
  return filled == size;
}

}  // namespace

// Writes a command script, runs s51 with the script on stdin, waits with a timeout, then reads the
// stop address, the instruction count and three memory dumps from files in the temporary folder.
// Any failure sets `error` and returns at once.
S51State RunS51(const std::string& s51Path, const std::string& ihxPath, uint16_t breakAddress,
                int timeoutSeconds) {
  S51State state;
  TempFolder folder;
  if (folder.path().empty()) {
    state.error = "cannot create a temporary folder";
    return state;
  }
  // The folder path goes unquoted after '>' in s51's commands, so a blank would split it.
  if (folder.path().find_first_of(" \t") != std::string::npos) {
    state.error = "temporary folder path contains blanks: " + folder.path();
    return state;
  }
  const std::string dir = folder.path();
  char address[16];
  std::snprintf(address, sizeof address, "0x%04x", breakAddress);
  {
    // Scoped so the stream is flushed and closed before s51 opens the file.
    std::ofstream commands(dir + "/commands");
    // Both RAMs are zero-filled before `run`, so bytes the program never writes read as zero in
    // the dumps.
    commands << "fill xram 0 0xffff 0\n"
             << "fill iram 0 0xff 0\n"
             << "break " << address << "\n"
             << "run\n"
             << "state >" << dir << "/state\n"
             << "dump /h iram 0 0xff 16 >" << dir << "/iram\n"
             << "dump /h sfr 0x80 0xff 16 >" << dir << "/sfr\n"
             << "dump /h xram 0 0xffff 16 >" << dir << "/xram\n"
             << "quit\n";
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // stdin is the command file, stdout the output file, and stderr is duplicated onto stdout, so
  // all messages land in one file.
  posix_spawn_file_actions_addopen(&actions, 0, (dir + "/commands").c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, (dir + "/output").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<std::string> args = {s51Path, "-b", "-q", ihxPath};
  std::vector<char*> argv;
  // The pointers reach into `args`, which stays alive until posix_spawn has returned.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn does not search PATH, so `s51Path` must be a path to the executable.
  const int spawned = posix_spawn(&pid, s51Path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    state.error = "cannot start " + s51Path;
    return state;
  }

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  int status = 0;
  // Polls every 5 ms. On the deadline the child is killed and reaped with a blocking waitpid, so
  // no zombie is left behind.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      state.error = "s51 did not reach the breakpoint in time";
      return state;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  const std::string output = ReadFile(dir + "/output");
  std::smatch match;
  // s51 prints this line only when it stops on a breakpoint; any other ending fails here.
  static const std::regex stopPattern("Stop at (0x[0-9a-fA-F]+): \\(\\d+\\) Breakpoint");
  if (!std::regex_search(output, match, stopPattern)) {
    state.error = "s51 did not stop at the breakpoint:\n" + output;
    return state;
  }
  state.stopAddress = static_cast<uint32_t>(std::stoul(match[1].str(), nullptr, 16));

  const std::string stateText = ReadFile(dir + "/state");
  static const std::regex instPattern("Inst= (\\d+)");
  if (!std::regex_search(stateText, match, instPattern)) {
    state.error = "no instruction count in s51's state:\n" + stateText;
    return state;
  }
  // s51 counts the instruction it stopped in front of as well; that one has not run.
  const uint64_t counted = std::stoull(match[1].str());
  // E.g. "Inst= 1001" means 1000 executed; a count of 0 is kept at 0 rather than wrapping.
  state.instructions = counted > 0 ? counted - 1 : 0;

  // Sized before parsing because ParseDump writes at most `size` bytes and needs all 65536.
  state.xram.assign(0x10000, 0);
  // Evaluation stops at the first dump that fails; stopAddress and instructions are already set
  // when the error is recorded.
  if (!ParseDump(ReadFile(dir + "/iram"), 0x00, state.iram.data(), state.iram.size()) ||
      !ParseDump(ReadFile(dir + "/sfr"), 0x80, state.sfr.data(), state.sfr.size()) ||
      !ParseDump(ReadFile(dir + "/xram"), 0x0000, state.xram.data(), state.xram.size())) {
    state.error = "cannot parse s51's memory dumps";
  }
  return state;
}

}  // namespace sim51test
