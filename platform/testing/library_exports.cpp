// Listing a shared library's exports with nm.
#include "platform/testing/library_exports.h"

#include <cstdio>
#include <sstream>

namespace kv::platform::testing {

std::optional<std::set<std::string>> ExportedSymbols(const std::string& libraryPath) {
  // The path goes to the shell in single quotes. nm prints each defined dynamic symbol as an
  // address, a type letter and a name.
  const std::string command = "nm -D --defined-only '" + libraryPath + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::set<std::string> exported;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    std::istringstream fields(line);
    std::string address, type, name;
    // A line that does not split into at least three fields is skipped. Otherwise the third field
    // is taken as the symbol's name.
    if (fields >> address >> type >> name) exported.insert(name);
  }
  // A nonzero status from nm discards everything read so far.
  if (::pclose(pipe) != 0) return std::nullopt;
  return exported;
}

}  // namespace kv::platform::testing
