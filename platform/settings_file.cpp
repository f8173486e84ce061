// Settings files of the kit: loaded from and written into trusted folders only.
#include "platform/settings_file.h"

#include "platform/runtime_folders.h"

namespace kv::platform {
namespace {

// The folder holding `file` (the current folder for a bare name), checked and open; with
// `prepare` missing folders are created owner-only first. A refusal's problem reads
// "the settings folder cannot be used: <why>".
CheckedFolder SettingsFolder(const std::filesystem::path& file, bool prepare) {
  CheckedFolder folder = OpenConfigDir(file.has_parent_path() ? file.parent_path() : ".", prepare);
  if (!folder.problem.empty()) folder.problem = "the settings folder cannot be used: " + folder.problem;
  return folder;
}

bool Refuse(const CheckedFolder& folder, std::string* error) {
  if (folder.problem.empty()) return false;
  if (error != nullptr) *error = folder.problem;
  return true;
}

}  // namespace

std::optional<IniFile> LoadSettingsFile(const std::filesystem::path& file, std::string* error) {
  const CheckedFolder folder = SettingsFolder(file, false);
  if (Refuse(folder, error)) return std::nullopt;
  if (!folder.fd) return IniFile();  // no folder yet, so no file
  return LoadIniFileIn(folder.fd.Get(), file, error);
}

bool SaveSettingsFile(const std::filesystem::path& file, const IniFile& ini, std::string* error) {
  const CheckedFolder folder = SettingsFolder(file, true);
  if (Refuse(folder, error)) return false;
  // Under the file's lock too, so that an update running meanwhile does not write back
  // what it read before this save.
  return UpdateIniFileIn(
      folder.fd.Get(), file, IniContent::Settings,
      [&ini](IniFile& current) {
        current = ini;
        return true;
      },
      error);
}

bool UpdateSettingsFile(const std::filesystem::path& file, const std::function<bool(IniFile&)>& edit,
                        std::string* error) {
  const CheckedFolder folder = SettingsFolder(file, true);
  if (Refuse(folder, error)) return false;
  return UpdateIniFileIn(folder.fd.Get(), file, IniContent::Settings, edit, error);
}

}  // namespace kv::platform
