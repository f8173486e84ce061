// hexflat: turns an Intel-HEX file into the flat binary image of code addresses 0 up.
//   hexflat <input.hex> <output.bin>
#include <cstdio>
#include <span>

#include "hexflat/hexflat_command.h"

int main(int argc, char** argv) {
  std::span<const char* const> args(argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0));
  kv::hexflat::HexflatOutcome outcome = kv::hexflat::RunHexflat(args);
  std::fputs(outcome.consoleText.c_str(), stdout);
  std::fflush(stdout);
  return outcome.exitStatus;
}
