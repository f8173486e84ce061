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
// (also one that is not a regular file, or a folder where no new file can be made) give
// the usage text and write nothing. An image with nothing to write or a failing write
// give "hexflat error! Can't write code to file: <output>". The output is replaced whole
// through a temporary file, and only on success: every failure leaves an earlier output
// as it was.
HexflatOutcome RunHexflat(std::span<const char* const> args);

}  // namespace kv::hexflat
