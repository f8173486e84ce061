// Starting other programs the way the desktop expects: a program with its arguments
// passed as they stand (no shell ever parses them), and "open this with the program the
// desktop registered for it" through xdg-open. Every program started here gets SIGXFSZ
// as the process had it before the kit's saves ignored it (file_size_signal.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kv::platform {

// Where a started program's standard output and error go.
enum class ProgramOutputTo {
  Ours,     // this process's own
  Nowhere,  // /dev/null
};

// Runs argv[0] (searched on PATH) with the arguments of `argv` and waits for it to end.
// Its exit status; 128 + the signal when a signal ended it; nothing when it could not be
// started (not found, not executable, arguments too long).
std::optional<int> RunProgram(const std::vector<std::string>& argv,
                              ProgramOutputTo output = ProgramOutputTo::Ours);

// Runs argv[0] as RunProgram does with its standard output into a pipe, and answers what
// it wrote when it ended with status 0; nothing when it could not be started or failed.
std::optional<std::string> ProgramOutput(const std::vector<std::string>& argv);

// Opens a file, folder or link (a mailto: link, for one) with the desktop's registered
// program through xdg-open. True when xdg-open reported success.
bool ShellOpen(const std::string& target);
// ShellOpen without waiting for xdg-open to end (it is reaped when it does), for a window
// that stays usable meanwhile. False when xdg-open could not be started.
bool ShellOpenInBackground(const std::string& target);

}  // namespace kv::platform
