// Temporary folders and program runs for the hexflat tests.
#include "program_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

// Helpers that run external programs for the hexflat tests and keep their files in a private
// temporary folder. TempDir makes a uniquely named folder under the system temp directory and
// deletes it with all its contents when destroyed. RunProgram spawns argv[0] with standard output
// and error sent to two scratch files in the work folder, waits for it, then reads both files back
// into a ProgramResult and deletes them. ReadFileBytes and WriteFileBytes copy whole files as raw
// bytes. environ is handed to the child so it inherits the test's environment.
extern char** environ;

namespace kv::hexflat::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "hexflat-test-XXXXXX").string();
  // mkdtemp rewrites the XXXXXX in place, so the string's buffer must be writable; on failure no
  // folder exists and the constructor throws.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps the destructor from throwing; a folder that cannot be removed is
  // left behind.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // Reads in binary mode to the end; a file that cannot be opened gives an empty string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed flush is the only write error reported; the stream closes at the end of scope.
  if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

ProgramResult RunProgram(const std::vector<std::string>& argv, const TempDir& workDir) {
  std::filesystem::path outFile = workDir / ".program-stdout";
  std::filesystem::path errFile = workDir / ".program-stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Both files are opened in the child before the program starts and truncated, so output from an
  // earlier run in the same folder never shows through.
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

  std::vector<char*> args;
  // The exec interface takes char*, but the program does not write these strings; they live in
  // argv for the whole call.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  ProgramResult result;
  pid_t pid;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns an error number rather than setting errno; exitStatus stays -1 and only
  // err is filled.
  if (rc != 0) {
    result.err = "cannot start " + argv[0];
    return result;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    // Any wait error other than an interrupted call gives a result with exitStatus -1 and empty
    // output, and the scratch files stay in the folder.
    if (errno != EINTR) return result;
  }
  // A program killed by signal 9 gets 128 + 9 = 137, so a crash never looks like a normal exit
  // code below 128.
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = ReadFileBytes(outFile);
  result.err = ReadFileBytes(errFile);
  // The scratch files are removed so they do not mix with the files the caller compares in the
  // same folder.
  std::filesystem::remove(outFile);
  std::filesystem::remove(errFile);
  return result;
}

}  // namespace kv::hexflat::testing
