// The problem report (the diagnostic report with the user's description and steps),
// the rules for the name it is saved under, and saving it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kv::sysprobe {

// The report, "\r\n\r\n", the description banner and text, "\r\n\r\n", the steps banner
// and text.
std::string ComposeBugReport(std::string_view report, std::string_view description, std::string_view steps);

// Text typed into a Qt edit ("\n" line ends) with the report's "\r\n" line ends.
std::string WithCrLf(std::string_view text);

struct SaveTarget {
  std::filesystem::path file;
  // The file exists: the user is asked before it is replaced (also when ".txt" was
  // appended to the name the file dialog saw).
  bool replacesExisting = false;
};

// The file a chosen name saves to: a name that does not exist and does not end in ".txt"
// (exactly, case-sensitive) gets ".txt" appended; an existing file keeps its name.
SaveTarget ResolveSaveName(const std::filesystem::path& chosen);

// Writes the problem report as composed, "\r\n" line ends as they stand, replacing the
// file atomically. False when it could not be written completely.
bool SaveBugReport(const std::filesystem::path& file, std::string_view text);

}  // namespace kv::sysprobe
