// The injected failure and the command log of a token in diagnostics mode.
#include "emulator/command_diagnostics.h"

#include <cstdio>
#include <string>

#include "platform/hex_digits.h"

namespace kv::emulator {
namespace {

constexpr size_t kLoggedDataBytes = 8;

bool IsPinCommand(uint8_t ins) { return ins == 0x20 || ins == 0x24; }

bool ParseHex(std::string_view text, size_t digits, uint32_t& value) {
  if (text.size() != digits) return false;
  value = 0;
  for (char c : text) {
    const int d = platform::HexDigitValue(c);
    if (d < 0) return false;
    value = value << 4 | static_cast<uint32_t>(d);
  }
  return true;
}

bool ParseDecimal(std::string_view text, uint32_t& value) {
  if (text.empty() || text.size() > 9) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  return true;
}

}  // namespace

std::optional<InjectedFailure> ParseInjectedFailure(std::string_view text) {
  const size_t first = text.find(':');
  const size_t second = first == std::string_view::npos ? first : text.find(':', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  uint32_t ins = 0, occurrence = 0, statusWord = 0;
  if (!ParseHex(text.substr(0, first), 2, ins) || !ParseDecimal(text.substr(first + 1, second - first - 1), occurrence) ||
      !ParseHex(text.substr(second + 1), 4, statusWord) || occurrence == 0)
    return std::nullopt;
  return InjectedFailure{static_cast<uint8_t>(ins), occurrence, static_cast<uint16_t>(statusWord)};
}

CommandDiagnostics::CommandDiagnostics(const std::filesystem::path& stateFolder,
                                       std::optional<InjectedFailure> failure, bool commandLog)
    : failure_(failure) {
  if (commandLog) log_.open(stateFolder / "commands.log", std::ios::app);
}

std::optional<CardResponse> CommandDiagnostics::InjectedAnswer(std::span<const uint8_t> command) {
  if (!failure_ || command.size() < kCommandHeaderSize || command[1] != failure_->ins) return std::nullopt;
  if (++seen_ != failure_->occurrence) return std::nullopt;
  return CardResponse::Status(failure_->statusWord);
}

void CommandDiagnostics::Log(std::span<const uint8_t> command, const CardResponse& response) {
  if (!log_.is_open()) return;
  char field[16];
  std::string line;
  if (command.size() >= kCommandHeaderSize) {
    std::snprintf(field, sizeof field, "%02x %02x %02x ", command[1], command[2], command[3]);
    line += field;
  } else {
    line += "-- -- -- ";
  }
  const std::span<const uint8_t> data = command.size() > kCommandHeaderSize ? command.subspan(kCommandHeaderSize)
                                                                            : std::span<const uint8_t>{};
  line += std::to_string(data.size()) + " ";
  if (data.empty() || IsPinCommand(command[1])) {
    line += "-";
  } else {
    for (size_t i = 0; i < data.size() && i < kLoggedDataBytes; ++i) {
      std::snprintf(field, sizeof field, "%02x", data[i]);
      line += field;
    }
  }
  std::snprintf(field, sizeof field, " %04x\n", response.sw);
  line += field;
  log_ << line << std::flush;
}

}  // namespace kv::emulator
