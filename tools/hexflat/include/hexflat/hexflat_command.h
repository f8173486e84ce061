// The hexflat command: an Intel-HEX file in, the flat code image out, one line of
// console text (without a line break) and an exit status.
#pragma once

#include <span>
#include <string>

namespace kv::hexflat {

inline constexpr const char* kUsageText = "use hexflat test.hex test.bin ";

struct HexflatOutcome {
  int exitStatus;           // 0 on success, 1 on any failure
  std::string consoleText;  // printed as it stands
};

// Runs the conversion for the arguments after the program name: exactly the input
// and the output file. Usage, an unreadable input or an output that cannot be created
// give the usage text and write nothing. An image with nothing to write, a short write
// or a failing close give "hexflat error! Can't write code to file: <output>".
HexflatOutcome RunHexflat(std::span<const char* const> args);

}  // namespace kv::hexflat
