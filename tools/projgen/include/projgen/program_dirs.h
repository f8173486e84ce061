// Where the kit is: the program folder (the folder of the running program, which also
// holds hexflat and the debug driver) and its parent, the kit root with library/ and
// include/ (the layout `cmake --install` makes).
#pragma once

#include <string>
#include <string_view>

namespace kv::projgen {

// Both end in '/'.
struct ProgramDirs {
  std::string kitRoot;
  std::string programFolder;
};

// The folders of the program file `programFile` (a full path): the program folder is the
// text up to and including its last '/'; the kit root is that folder without its closing
// '/', cut after its last '/'.
ProgramDirs ProgramDirsOf(std::string_view programFile);

// The folders of the running program.
ProgramDirs GetProgramDirs();

// The kit's own files that the wizard and the set-up copy, as they lie in the kit.
inline constexpr std::string_view kLibraryFolder = "library/";
inline constexpr std::string_view kIncludeFolder = "include/";
inline constexpr std::string_view kConverterProgram = "hexflat";
inline constexpr std::string_view kDriverLibrary = "libbenchcore.so";

}  // namespace kv::projgen
