// The symbols a shared library exports, for tests that hold a library to its interface.
#pragma once

#include <optional>
#include <set>
#include <string>

namespace kv::platform::testing {

// The names of the defined dynamic symbols of the library (as `nm -D --defined-only` lists
// them), or nothing when nm could not read it.
std::optional<std::set<std::string>> ExportedSymbols(const std::string& libraryPath);

}  // namespace kv::platform::testing
