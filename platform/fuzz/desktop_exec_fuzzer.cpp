// libFuzzer target: desktop entries' Exec values and [Desktop Entry] keys, as another
// program or the user writes them (ParseExecValue, DesktopEntryValue, WithExecProgram).
// The command an Exec value starts, written again with FormatExecValue, reads back as the
// same command; so does any command the input makes up. A program put into an entry's Exec
// value is the first argument a launcher reads from it, the other arguments read as they
// did, and every other line of the entry stays.
//
// Input: the file name's and the program's lengths (a byte each) and texts, a byte that
// splits the rest into a command's arguments, then the rest: an Exec value, a command and
// a desktop entry's text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop_entry.h"
#include "platform/testing/fuzz_check.h"

namespace {

using kv::platform::DesktopEntryValue;
using kv::platform::FormatExecValue;
using kv::platform::ParseExecValue;
using kv::platform::testing::FuzzInput;
using Command = std::vector<std::string>;

std::string Text(FuzzInput& input, size_t limit) {
  const auto [bytes, size] = input.Take(input.Byte() % limit);
  return {reinterpret_cast<const char*>(bytes), size};
}

// The parts of `text` between separators.
Command Split(std::string_view text, char separator) {
  Command out;
  while (!text.empty()) {
    const size_t at = text.find(separator);
    out.emplace_back(text.substr(0, at));
    if (at == std::string_view::npos) break;
    text.remove_prefix(at + 1);
  }
  return out;
}

// What a launcher starts for `command` written as an Exec value, with and without a field
// code for the file: the command, then the file.
void CheckRoundTrip(const Command& command, const std::string& file) {
  Command expected = command;
  expected.push_back(file);
  KV_FUZZ_CHECK(ParseExecValue(FormatExecValue(command, "%f"), file) == expected);
  if (!command.empty()) KV_FUZZ_CHECK(ParseExecValue(FormatExecValue(command), file) == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  const std::string file = Text(input, 32);
  const std::string program = Text(input, 32);
  const char separator = static_cast<char>(input.Byte());
  const auto [restBytes, restSize] = input.Rest();
  const std::string rest(reinterpret_cast<const char*>(restBytes), restSize);

  // The rest as an Exec value read from a file.
  if (const std::optional<Command> command = ParseExecValue(rest, file)) {
    KV_FUZZ_CHECK(!command->empty());
    CheckRoundTrip(*command, file);
  }
  // The rest as a command of the kit's own.
  CheckRoundTrip(Split(rest, separator), file);

  // The rest as a desktop entry.
  const std::optional<std::string> exec = DesktopEntryValue(rest, "Exec");
  if (exec) KV_FUZZ_CHECK(exec->find('\n') == std::string::npos);
  const std::optional<std::string> changed = kv::platform::WithExecProgram(rest, program);
  if (!changed) return 0;
  // The program replaces the first argument a launcher reads; the others stay as they were,
  // and the file is given last where only the old program held its field code.
  const std::optional<Command> before = exec ? ParseExecValue(*exec, file) : std::nullopt;
  KV_FUZZ_CHECK(before.has_value());
  const std::optional<std::string> newExec = DesktopEntryValue(*changed, "Exec");
  KV_FUZZ_CHECK(newExec.has_value());
  const std::optional<Command> after = ParseExecValue(*newExec, file);
  KV_FUZZ_CHECK(after.has_value() && after->front() == program);
  KV_FUZZ_CHECK(after->size() == before->size() || (after->size() == before->size() + 1 && after->back() == file));
  KV_FUZZ_CHECK(std::equal(before->begin() + 1, before->end(), after->begin() + 1));
  for (const char* key : {"Name", "MimeType", "Icon", "TryExec", "Type"})
    KV_FUZZ_CHECK(DesktopEntryValue(*changed, key) == DesktopEntryValue(rest, key));
  // Only the Exec line changes.
  const Command linesBefore = Split(rest, '\n'), linesAfter = Split(*changed, '\n');
  KV_FUZZ_CHECK(linesBefore.size() == linesAfter.size());
  size_t changedLines = 0;
  for (size_t i = 0; i < linesBefore.size(); ++i) {
    if (linesBefore[i] == linesAfter[i]) continue;
    ++changedLines;
    KV_FUZZ_CHECK(linesAfter[i].find(*newExec) != std::string::npos);
  }
  KV_FUZZ_CHECK(changedLines <= 1);
  return 0;
}
