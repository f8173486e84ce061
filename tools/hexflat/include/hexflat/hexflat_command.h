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
// (a missing folder, a folder, a FIFO nobody reads) give the usage text and write
// nothing. The output is created as fopen's "wb" does, replacing an earlier one: a
// regular file through a temporary file beside it where one can be made (a failed write
// then leaves the earlier output whole), a device, a pipe or a file in a folder the user
// may not write in directly. An image with nothing to write leaves an empty output and,
// like a failing write, gives "hexflat error! Can't write code to file: <output>".
HexflatOutcome RunHexflat(std::span<const char* const> args);

}  // namespace kv::hexflat
