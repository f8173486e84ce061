// Writing and reading desktop entries' Exec values and [Desktop Entry] keys.
#include "platform/desktop_entry.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace kv::platform {
namespace {

constexpr std::string_view kEntryGroup = "[Desktop Entry]";

bool IsExecBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// A desktop-file string value: backslash and the control characters a line cannot hold.
std::string EscapeString(std::string_view value) {
  std::string out;
  for (char c : value) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

// Undoes EscapeString (and \s, a space). An unknown escape stays as it stands.
std::string UnescapeString(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    const char code = value[++i];
    switch (code) {
      case '\\': out += '\\'; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case 's': out += ' '; break;
      default: out += '\\'; out += code;
    }
  }
  return out;
}

// The arguments of an unescaped Exec value as a launcher splits it: quoting resolved,
// %f %F %u %U replaced by `file` and %% by %, other field codes dropped. Nothing for an
// unclosed quote or a backslash at the end.
struct ExecArguments {
  std::vector<std::string> arguments;
  size_t firstEnd = 0;     // where the first argument ends in the value
  bool fileGiven = false;  // whether a field code put the file in
};

std::optional<ExecArguments> SplitExec(std::string_view exec, const std::string& file) {
  ExecArguments out;
  std::string argument;
  bool inArgument = false;
  bool quoted = false;
  const auto endArgument = [&](size_t at) {
    if (!inArgument) return;
    if (out.arguments.empty()) out.firstEnd = at;
    out.arguments.push_back(std::move(argument));
    argument.clear();
    inArgument = false;
  };
  for (size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    if (c == '%' && i + 1 < exec.size()) {
      // Field codes, in or outside quotes.
      const char code = exec[++i];
      if (code == 'f' || code == 'F' || code == 'u' || code == 'U') {
        argument += file;
        out.fileGiven = true;
        inArgument = true;
      } else if (code == '%') {
        argument += '%';
        inArgument = true;
      }
    } else if (quoted) {
      if (c == '"') {
        quoted = false;
      } else if (c == '\\') {
        if (i + 1 == exec.size()) return std::nullopt;
        // Only the reserved characters are escaped; any other backslash stands for itself.
        if (std::strchr("\"`$\\", exec[i + 1]) != nullptr) ++i;
        argument += exec[i];
      } else {
        argument += c;
      }
    } else if (IsExecBlank(c)) {
      endArgument(i);
    } else if (c == '"') {
      quoted = true;
      inArgument = true;
    } else if (c == '\\') {
      if (i + 1 == exec.size()) return std::nullopt;
      argument += exec[++i];
      inArgument = true;
    } else {
      argument += c;
      inArgument = true;
    }
  }
  if (quoted) return std::nullopt;
  endArgument(exec.size());
  return out;
}

struct EntryLine {
  size_t begin;      // offset of the line in the text
  size_t end;        // offset of its line end (or the text's end)
  size_t valueFrom;  // offset of the value, after '=' and the blanks behind it
};

// The line of `key` in the [Desktop Entry] group.
std::optional<EntryLine> FindEntryKey(std::string_view text, std::string_view key) {
  bool inEntry = false;
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find('\n', begin);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(begin, end - begin);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t first = line.find_first_not_of(" \t");
    if (first != std::string_view::npos && line[first] == '[') {
      const size_t last = line.find_last_not_of(" \t");
      inEntry = line.substr(first, last - first + 1) == kEntryGroup;
    } else if (inEntry && first != std::string_view::npos && line[first] != '#') {
      const size_t equals = line.find('=');
      if (equals != std::string_view::npos) {
        std::string_view name = line.substr(first, equals - first);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
        if (name == key) {
          size_t value = equals + 1;
          while (value < line.size() && (line[value] == ' ' || line[value] == '\t')) ++value;
          return EntryLine{begin, begin + line.size(), begin + value};
        }
      }
    }
    begin = end + 1;
  }
  return std::nullopt;
}

}  // namespace

std::string QuoteExecArgument(std::string_view argument) {
  // A plain path stays unquoted, which every launcher reads (xdg-open's own reader takes
  // the first word as it stands).
  const bool plain = !argument.empty() && std::all_of(argument.begin(), argument.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("/._+-,@=:", c) != nullptr;
  });
  if (plain) return std::string(argument);
  std::string quoted = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  return quoted + "\"";
}

std::string FormatExecValue(const std::vector<std::string>& command, std::string_view fieldCodes) {
  std::string exec;
  for (const std::string& argument : command) {
    if (!exec.empty()) exec += ' ';
    exec += QuoteExecArgument(argument);
  }
  if (!fieldCodes.empty()) {
    if (!exec.empty()) exec += ' ';
    exec += fieldCodes;
  }
  return EscapeString(exec);
}

std::optional<std::vector<std::string>> ParseExecValue(std::string_view value, const std::string& file) {
  std::optional<ExecArguments> exec = SplitExec(UnescapeString(value), file);
  if (!exec || exec->arguments.empty()) return std::nullopt;
  if (!exec->fileGiven) exec->arguments.push_back(file);
  return std::move(exec->arguments);
}

std::optional<std::string> DesktopEntryValue(std::string_view text, std::string_view key) {
  const std::optional<EntryLine> line = FindEntryKey(text, key);
  if (!line) return std::nullopt;
  return std::string(text.substr(line->valueFrom, line->end - line->valueFrom));
}

std::optional<std::string> WithExecProgram(std::string_view text, const std::string& program) {
  const std::optional<EntryLine> line = FindEntryKey(text, "Exec");
  if (!line) return std::nullopt;
  const std::string exec = UnescapeString(text.substr(line->valueFrom, line->end - line->valueFrom));
  // The program ends where a launcher ends it: the value is split as ParseExecValue does.
  const std::optional<ExecArguments> split = SplitExec(exec, "");
  if (!split || split->arguments.empty()) return std::nullopt;
  const std::string value = EscapeString(QuoteExecArgument(program) + exec.substr(split->firstEnd));
  return std::string(text.substr(0, line->valueFrom)) + value + std::string(text.substr(line->end));
}

}  // namespace kv::platform
