// The kit's folders, found from the running program's file.
#include "projgen/program_dirs.h"

#include "platform/program_file.h"

namespace kv::projgen {

// For "/k/bin/prog" programFolder is "/k/bin/" and kitRoot "/k/"; a file name without any '/'
// gives two empty strings.
ProgramDirs ProgramDirsOf(std::string_view programFile) {
  ProgramDirs dirs;
  const size_t slash = programFile.rfind('/');
  dirs.programFolder = std::string(slash == std::string_view::npos ? std::string_view() : programFile.substr(0, slash + 1));
  std::string_view folder = dirs.programFolder;
  // Drops the trailing '/' so the next search finds the parent's separator.
  if (!folder.empty()) folder.remove_suffix(1);
  const size_t parent = folder.rfind('/');
  dirs.kitRoot = std::string(parent == std::string_view::npos ? std::string_view() : folder.substr(0, parent + 1));
  return dirs;
}

ProgramDirs GetProgramDirs() { return ProgramDirsOf(platform::RunningProgramFile().string()); }

}  // namespace kv::projgen
