// A kit laid out as the install makes it, in a temporary folder: <root>/bin/ (the program
// folder with hexflat and the driver), <root>/library/ with the three model libraries and
// <root>/include/KV520.h, each holding a text that names it. A projects folder beside it.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/testing/temp_dir.h"
#include "projgen/program_dirs.h"

namespace kv::projgen::testing {

inline std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

class KitFixture {
 public:
  KitFixture() {
    for (const char* lib : {"small_mode.lib", "compact_mode.lib", "large_mode.lib"})
      WriteFile(Root() / "library" / lib, std::string("library ") + lib);
    WriteFile(Root() / "include" / "KV520.h", "header");
    WriteFile(Root() / "bin" / "hexflat", "converter");
    std::filesystem::permissions(Root() / "bin" / "hexflat", std::filesystem::perms(0755));
    WriteFile(Root() / "bin" / "libbenchcore.so", "driver");
  }
  std::filesystem::path Root() const { return temp_.Path() / "kit"; }
  std::filesystem::path Projects() const { return temp_.Path() / "projects"; }
  std::filesystem::path Folder() const { return temp_.Path(); }
  ProgramDirs Dirs() const { return ProgramDirsOf((Root() / "bin" / "projgen").string()); }

 private:
  platform::testing::TempDir temp_{"projgen-test-"};
};

}  // namespace kv::projgen::testing
