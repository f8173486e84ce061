// The problem report, its save name and saving it.
#include "sysprobe/bug_report.h"

#include "platform/atomic_file.h"

namespace kv::sysprobe {

// The layout is the report, a blank line, the description header, the description, a blank line,
// the steps header and the steps, with no line end added after the steps.
std::string ComposeBugReport(std::string_view report, std::string_view description, std::string_view steps) {
  std::string text(report);
  text += "\r\n\r\n";
  text += "===================================问题描述====================================\r\n";
  text += description;
  text += "\r\n\r\n";
  text += "================================重现问题的步骤=================================\r\n";
  text += steps;
  return text;
}

// A lone "\n" gets a "\r" before it and an existing "\r\n" is kept as is. For example, "a\nb\r\nc"
// becomes "a\r\nb\r\nc". The i == 0 test keeps the check from reading before the first character.
std::string WithCrLf(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) result += '\r';
    result += text[i];
  }
  return result;
}

// An existing path is used unchanged and marked as existing. Otherwise ".txt" is added unless the
// name already ends in it, so "report" becomes "report.txt". The second field then tells whether
// that file already exists.
SaveTarget ResolveSaveName(const std::filesystem::path& chosen) {
  std::error_code error;
  if (std::filesystem::exists(chosen, error)) return {chosen, true};
  const std::string name = chosen.string();
  const bool endsInTxt = name.size() >= 4 && name.compare(name.size() - 4, 4, ".txt") == 0;
  const std::filesystem::path file = endsInTxt ? chosen : std::filesystem::path(name + ".txt");
  return {file, std::filesystem::exists(file, error)};
}

// Success is whatever the atomic write's result converts to as a bool.
bool SaveBugReport(const std::filesystem::path& file, std::string_view text) {
  return static_cast<bool>(platform::WriteFileAtomically(file, text));
}

}  // namespace kv::sysprobe
