// The registered image program, found through the MIME database and its desktop entry.
#include "dialogs/image_editor.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/desktop_entry.h"
#include "platform/ini_file.h"
#include "platform/shell.h"

namespace benchcore::dialogs {
namespace {

// Text made only of whitespace gives an empty string.
std::string Trim(const std::string& text) {
  const size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return "";
  return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

// The user's folder comes first: XDG_DATA_HOME, or else HOME/.local/share. Then each XDG_DATA_DIRS
// entry in order, which defaults to /usr/local/share then /usr/share. Empty entries are skipped.
std::vector<std::filesystem::path> ApplicationFolders() {
  std::vector<std::filesystem::path> folders;
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  if (dataHome != nullptr && *dataHome != '\0') {
    folders.emplace_back(std::filesystem::path(dataHome) / "applications");
  } else if (home != nullptr && *home != '\0') {
    folders.emplace_back(std::filesystem::path(home) / ".local/share/applications");
  }
  const char* dataDirs = std::getenv("XDG_DATA_DIRS");
  std::stringstream dirs(dataDirs != nullptr && *dataDirs != '\0' ? dataDirs : "/usr/local/share:/usr/share");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (!dir.empty()) folders.emplace_back(std::filesystem::path(dir) / "applications");
  }
  return folders;
}

}  // namespace

std::optional<std::string> DesktopEntryExec(const std::string& desktopId) {
  // An ID containing '/' is refused, so it can only name a file directly inside an applications
  // folder.
  if (desktopId.empty() || desktopId.find('/') != std::string::npos) return std::nullopt;
  for (const std::filesystem::path& folder : ApplicationFolders()) {
    const std::optional<std::string> text = kv::platform::ReadIniText(folder / desktopId);
    // The first readable file decides the result. If it has no Exec key, the answer is nothing,
    // and later folders are not tried.
    if (!text) continue;
    return kv::platform::DesktopEntryValue(*text, "Exec");
  }
  return std::nullopt;
}

bool EditImageWithRegisteredProgram(const std::string& path, std::string& why) {
  // The desktop ID comes from xdg-mime's output. It is trimmed because the output ends with a
  // newline, and a failed query counts as no ID.
  const std::optional<std::string> answer = kv::platform::ProgramOutput({"xdg-mime", "query", "default", kImageMimeType});
  const std::string desktopId = answer ? Trim(*answer) : "";
  if (desktopId.empty()) {
    why = std::string("no program is registered for image files (") + kImageMimeType + ")";
    return false;
  }
  const std::optional<std::string> exec = DesktopEntryExec(desktopId);
  // There is no argument list when the entry has no Exec or ParseExecValue cannot build one from
  // it with `path`.
  const auto argv = exec ? kv::platform::ParseExecValue(*exec, path) : std::nullopt;
  if (!argv) {
    why = "the desktop entry " + desktopId + " gives no program to start";
    return false;
  }
  if (!kv::platform::RunProgram(*argv)) {
    // The reason names the program the argument list starts with.
    why = "cannot start " + argv->front();
    return false;
  }
  return true;
}

}  // namespace benchcore::dialogs
