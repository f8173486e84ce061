// Running token programs. Not available yet: see program_execution.h.
#include "emulator/program_execution.h"

namespace kv::emulator {

CardResponse RunProgram(EmulatedToken&, const KV520::CFileHeader&, std::span<const uint8_t>) {
  return CardResponse::Status(sw::kCannotExecute);
}

}  // namespace kv::emulator
