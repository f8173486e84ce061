// The Keil IDE set-up: installation candidates, the driver entry in Tools.ini and the
// copies of the converter and the driver.
#include "projgen/keil_setup.h"

#include <filesystem>
#include <map>
#include <system_error>

#include "platform/ini_file.h"
#include "projgen/file_copy.h"
#include "projgen/path_rules.h"
#include "projgen/project_templates.h"

namespace kv::projgen {
namespace {

// The error_code overload keeps a missing or unreadable path from throwing; both give false, as an
// empty path does.
bool IsFolder(const std::string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_directory(path, error);
}

void ShowExclamation(UserPrompts& prompts, const std::string& text) {
  prompts.Show({text, kAppCaption, MessageIcon::Warning, MessageButtons::Ok});
}

// "文件%s%s没有找到" with the folder and the file.
void ShowNotFound(UserPrompts& prompts, const std::string& folder, std::string_view file) {
  ShowExclamation(prompts, "文件" + folder + std::string(file) + "没有找到");
}

}  // namespace

// With both keys naming the same folder, the list holds it once.
std::vector<std::string> KeilCandidates(const platform::RegistryTree& registry) {
  std::vector<std::string> candidates;
  const auto user = registry.GetValue(kKeilUserKey, kKeilPathValue);
  if (user && IsFolder(*user)) candidates.push_back(*user);
  const auto appPath = registry.GetValue(kKeilAppPathKey, kKeilPathValue);
  if (appPath && (candidates.empty() || *appPath != candidates.front()) && IsFolder(*appPath))
    candidates.push_back(*appPath);
  return candidates;
}

std::vector<std::string> KeilCandidates() {
  platform::RegistryTree registry;
  std::string error;
  // A registry file that cannot be loaded gives no candidates; the error text is dropped.
  if (!platform::LoadRegistry(platform::RegistryFilePath(), registry, &error)) return {};
  return KeilCandidates(registry);
}

std::optional<std::string> DriverKey(int i) {
  // For example, i = 0 gives '0', i = 13 gives '=' (rejected), and i = 209 wraps to 1. So the keys
  // run '0' to '~' and then '!' to '/'.
  const auto c = static_cast<unsigned char>((48 + i) % 256);
  if (c <= 0x20 || c > 0x7E || c == '=') return std::nullopt;
  return std::string("TDRV") + static_cast<char>(c);
}

DriverEntryResult RegisterDriver(const std::string& toolsIni, std::string* why) {
  DriverEntryResult result = DriverEntryResult::WriteFailed;
  std::string failure;
  // The search and the write happen under the file's lock, so that a concurrent editor
  // cannot take the free key in between. The file holds no secret: a colleague's shared
  // Tools.ini keeps its owner, group and mode.
  const bool saved = platform::UpdateIniFile(
      toolsIni, platform::IniContent::Shared,
      [&](platform::IniFile& ini) {
        // The section is read once (keys match without regard to case, as GetString's do),
        // so that a long Tools.ini costs one pass, not one for each of the 256 keys.
        std::map<std::string, std::string> section;
        // Values are unquoted, so a quoted copy of the entry still counts as present.
        for (const auto& [key, value] : ini.Entries(kToolsIniSection))
          section.emplace(platform::IniFile::FoldName(key), platform::IniFile::Unquoted(value));
        std::optional<std::string> freeKey;
        for (int i = 0; i < 256; ++i) {
          const std::optional<std::string> key = DriverKey(i);
          if (!key) continue;
          const auto found = section.find(platform::IniFile::FoldName(*key));
          const std::string value = found != section.end() ? found->second : std::string();
          // Found under any key, the entry stops the search, and returning false writes nothing.
          // UpdateIniFile's false result is then ignored, because result is no longer WriteFailed.
          if (value == kDriverEntry) {
            result = DriverEntryResult::AlreadyPresent;
            return false;
          }
          // The loop goes on after a free key is found, so that the entry under a later key is
          // still seen. A key holding some other driver is never free.
          if (value.empty() && !freeKey) freeKey = key;
        }
        // With no free key among the 94 valid keys, the file is left unchanged and the reason goes
        // into `failure`.
        if (!freeKey || !ini.SetString(kToolsIniSection, *freeKey, kDriverEntry)) {
          failure = "section " + std::string(kToolsIniSection) + " of " + toolsIni + " has no free TDRV key";
          return false;
        }
        result = DriverEntryResult::Written;
        return true;
      },
      &failure);
  // Written means only that the callback changed the file; the save itself can still fail.
  if (result == DriverEntryResult::Written && !saved) result = DriverEntryResult::WriteFailed;
  if (result == DriverEntryResult::WriteFailed && why != nullptr) *why = failure;
  return result;
}

std::string ResolveNoCase(const std::string& folder, std::string_view relative) {
  std::filesystem::path path(folder);
  while (!relative.empty()) {
    const size_t slash = relative.find('/');
    const std::string component(relative.substr(0, slash));
    relative = slash == std::string_view::npos ? std::string_view() : relative.substr(slash + 1);
    std::string chosen = component;
    std::error_code error;
    // The directory is scanned only when the exact name is missing. A scan error, or no match,
    // keeps the component as written.
    if (!std::filesystem::exists(path / component, error)) {
      for (std::filesystem::directory_iterator entry(path, error), end; !error && entry != end;
           entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        // The first case-insensitive match in directory order is taken; for example, "tools.ini"
        // finds "TOOLS.INI".
        if (EqualNoCase(name, component)) {
          chosen = name;
          break;
        }
      }
    }
    path /= chosen;
  }
  return path.string();
}

bool ConfigureKeil(UserPrompts& prompts, const ProgramDirs& dirs, std::string_view ideFolderText) {
  std::string ideFolder(ideFolderText);
  while (!ideFolder.empty() && ideFolder.back() == kPathSeparator) ideFolder.pop_back();
  ideFolder += kPathSeparator;

  std::string why;
  if (RegisterDriver(ResolveNoCase(ideFolder, "Tools.ini"), &why) == DriverEntryResult::WriteFailed) {
    // The reason gets a line of its own only when there is one.
    ShowExclamation(prompts, why.empty() ? std::string("写ini文件失败！") : "写ini文件失败！\n" + why);
    return false;
  }

  bool converterPlaced = false;
  const std::string converter = dirs.programFolder + std::string(kConverterProgram);
  std::error_code error;
  if (std::filesystem::is_regular_file(converter, error)) {
    const bool uv2 = CopyFileWithPrompt(
        prompts, converter, ResolveNoCase(ideFolder, "UV2") + "/" + std::string(kConverterFileName), true);
    // UV3 reports its own failure only when UV2 failed. So one converter copy is enough, and a
    // silent UV3 failure still returns true.
    const bool uv3 = CopyFileWithPrompt(
        prompts, converter, ResolveNoCase(ideFolder, "UV3") + "/" + std::string(kConverterFileName), !uv2);
    converterPlaced = uv2 || uv3;
  } else {
    // A missing converter is reported and leaves converterPlaced false; the driver is still tried.
    ShowNotFound(prompts, dirs.programFolder, kConverterProgram);
  }

  bool driverPlaced = false;
  const std::string driver = dirs.programFolder + std::string(kDriverLibrary);
  if (std::filesystem::is_regular_file(driver, error)) {
    driverPlaced = CopyFileWithPrompt(
        prompts, driver, ResolveNoCase(ideFolder, "C51/bin") + "/" + std::string(kDriverFileName), true);
  } else {
    ShowNotFound(prompts, dirs.programFolder, kDriverLibrary);
  }

  // Only when both the converter and the driver were placed does the set-up count as done.
  const bool ok = driverPlaced && converterPlaced;
  prompts.Show({ok ? "配置成功！" : "配置失败！", kAppCaption, ok ? MessageIcon::Information : MessageIcon::Warning,
                MessageButtons::Ok});
  return ok;
}

}  // namespace kv::projgen
