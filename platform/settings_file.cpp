// Settings files of the kit: loaded from and written into trusted folders only.
#include "platform/settings_file.h"

#include "platform/runtime_folders.h"

namespace kv::platform {
namespace {

// Why the folder holding `file` cannot be used for settings, empty when it can; with
// `prepare` missing folders are created owner-only first.
std::string SettingsFolderProblem(const std::filesystem::path& file, bool prepare) {
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  const std::string problem = prepare ? PrepareConfigDir(folder) : CheckConfigDir(folder);
  return problem.empty() ? problem : "the settings folder cannot be used: " + problem;
}

bool Refuse(const std::string& problem, std::string* error) {
  if (problem.empty()) return false;
  if (error != nullptr) *error = problem;
  return true;
}

}  // namespace

std::optional<IniFile> LoadSettingsFile(const std::filesystem::path& file, std::string* error) {
  if (Refuse(SettingsFolderProblem(file, false), error)) return std::nullopt;
  return LoadIniFile(file, error);
}

bool SaveSettingsFile(const std::filesystem::path& file, const IniFile& ini, std::string* error) {
  if (Refuse(SettingsFolderProblem(file, true), error)) return false;
  return SaveIniFile(file, ini, error);
}

bool UpdateSettingsFile(const std::filesystem::path& file, const std::function<bool(IniFile&)>& edit,
                        std::string* error) {
  if (Refuse(SettingsFolderProblem(file, true), error)) return false;
  return UpdateIniFile(file, edit, error);
}

}  // namespace kv::platform
