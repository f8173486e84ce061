// The operating-system line: the distribution from os-release, the kernel from
// /proc/sys/kernel.
#include "sysprobe/root_files.h"
#include "sysprobe/system_sections.h"

namespace kv::sysprobe {
namespace {

// One value of an os-release assignment: quoted ("..." with \ escapes, '...') or bare.
std::string UnquoteValue(const std::string& raw) {
  // Quote characters are dropped from the result, and text before, inside and after quotes is
  // joined. For example, a"b c"d gives ab cd, while a bare `a b` gives a.
  std::string value;
  char quote = 0;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (quote == 0 && (c == '"' || c == '\'')) {
      quote = c;
    } else if (quote != 0 && c == quote) {
      quote = 0;
    } else if (c == '\\' && quote != '\'' && i + 1 < raw.size()) {
      value += raw[++i];
    } else if (quote == 0 && (c == ' ' || c == '\t')) {
      break;  // a bare value ends at a blank
    } else {
      value += c;
    }
  }
  return value;
}

std::string KernelValue(const std::filesystem::path& root, const char* name) {
  const auto text = ReadRootFile(root, std::string("proc/sys/kernel/") + name);
  // TrimRight drops the file's trailing line feed. A missing file gives an empty string.
  return text ? TrimRight(*text) : std::string();
}

}  // namespace

// The result maps each key to its unquoted value. A key that appears twice keeps its last value.
std::map<std::string, std::string> ParseOsRelease(const std::string& text) {
  std::map<std::string, std::string> values;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    // Trimming on the right also removes a carriage return, so CR LF files parse the same as LF
    // files.
    std::string line = TrimRight(text.substr(pos, end - pos));
    pos = end + 1;
    const auto start = line.find_first_not_of(" \t");
    // Lines that are blank, all whitespace or start with '#' after indentation are skipped.
    if (start == std::string::npos || line[start] == '#') continue;
    const auto equals = line.find('=', start);
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(start, equals - start);
    // Leading blanks were already skipped by `start`. A key that is empty or contains a blank (as
    // in "A B=1") makes the line invalid.
    if (key.empty() || key.find_first_of(" \t") != std::string::npos) continue;
    values[key] = UnquoteValue(line.substr(equals + 1));
  }
  return values;
}

OsDescription GetOsDescription(const std::filesystem::path& root) {
  OsDescription os;
  auto release = ReadRootFile(root, "etc/os-release");
  if (!release) release = ReadRootFile(root, "usr/lib/os-release");
  if (release) {
    auto values = ParseOsRelease(*release);
    os.name = values["NAME"];
    os.edition = values["VARIANT"];
    // operator[] yields an empty string for missing keys, so a file without VERSION falls back to
    // VERSION_ID, and one with neither leaves the field empty.
    os.servicePack = values["VERSION"].empty() ? values["VERSION_ID"] : values["VERSION"];
  }
  // When no os-release file exists, or it has no NAME, the kernel's ostype becomes the name.
  if (os.name.empty()) os.name = KernelValue(root, "ostype");
  os.version = KernelValue(root, "osrelease");
  os.build = KernelValue(root, "version");
  return os;
}

void GetOsReport(std::string& out, const std::filesystem::path& root) {
  const OsDescription os = GetOsDescription(root);
  // The fields are joined with single spaces even when they are empty, so a missing VARIANT shows
  // as two spaces in a row. The line ends with a blank line.
  out = "OS 版本：\t" + os.name + " " + os.edition + " " + os.servicePack + " Version " + os.version + " Build " +
        os.build + "\r\n\r\n";
}

}  // namespace kv::sysprobe
