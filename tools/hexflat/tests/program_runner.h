// Test helpers: a temporary folder that removes itself, and running a program with
// its standard output and error captured.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kv::hexflat::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

struct ProgramResult {
  int exitStatus = -1;  // the exit code, or 128 + signal number
  std::string out;      // standard output as written
  std::string err;      // standard error as written
};

// Runs argv[0] (searched on PATH) with the given arguments, captures its output in
// scratch files in `workDir` and waits for it to end.
ProgramResult RunProgram(const std::vector<std::string>& argv, const TempDir& workDir);

std::string ReadFileBytes(const std::filesystem::path& file);
void WriteFileBytes(const std::filesystem::path& file, const std::string& bytes);

}  // namespace kv::hexflat::testing
