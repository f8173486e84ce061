// Test aids of a token in diagnostics mode: a failure injected into the Nth command of one
// instruction, and a log of every command the token received.
//
// Command log: <state folder>/commands.log, one line per command in the order processed:
//   <INS> <P1> <P2> <data length> <data> <SW>
// INS, P1, P2 and SW in lower-case hexadecimal (two and four digits), the data length in
// decimal, and the first 8 data bytes as one hexadecimal run ("-" when there are none,
// and always for the PIN commands 20 and 24, so that no PIN is written down).
// Example: "d6 0c ab 1023 0000fb03ffffffff 9000" (a 1019-byte write of file AB0C at 0).
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string_view>

#include "emulator/card_command.h"

namespace kv::emulator {

// The `occurrence`-th command (counted from 1 since the token started) with instruction
// `ins` is answered with `statusWord` and does nothing else.
struct InjectedFailure {
  uint8_t ins = 0;
  uint32_t occurrence = 1;
  uint16_t statusWord = 0;
};

// Parses "INS:N:SW": INS as two hexadecimal digits, N a decimal number from 1, SW four
// hexadecimal digits (e.g. "d6:40:65e0"). nullopt for anything else.
std::optional<InjectedFailure> ParseInjectedFailure(std::string_view text);

class CommandDiagnostics {
 public:
  CommandDiagnostics(const std::filesystem::path& stateFolder, std::optional<InjectedFailure> failure,
                     bool commandLog);

  // The injected answer when `command` is the one to fail; nullopt otherwise.
  std::optional<CardResponse> InjectedAnswer(std::span<const uint8_t> command);
  // Appends the command and its answer to the log (when the log is on).
  void Log(std::span<const uint8_t> command, const CardResponse& response);

 private:
  std::optional<InjectedFailure> failure_;
  uint32_t seen_ = 0;  // commands with the failure's INS so far
  std::ofstream log_;
};

}  // namespace kv::emulator
