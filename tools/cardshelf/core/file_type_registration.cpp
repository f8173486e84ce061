// Writing the .kvfs type's MIME package, .desktop entry and default application.
#include "cardshelf/file_type_registration.h"

#include <cstdlib>
#include <optional>
#include <sstream>

#include "cardshelf/texts.h"
#include "platform/atomic_file.h"
#include "platform/desktop_entry.h"
#include "platform/ini_file.h"
#include "platform/runtime_folders.h"
#include "platform/shell.h"

namespace kv::cardshelf {
namespace {

// The XDG folder `variable` names, else `homeRelative` in the user's home; empty for a user
// without a home, who then registers nothing rather than in a folder others share.
std::filesystem::path FromEnvironment(const char* variable, const char* homeRelative) {
  const char* value = std::getenv(variable);
  if (value != nullptr && value[0] == '/') return value;
  const std::filesystem::path home = platform::HomeDir();
  return home.empty() ? home : home / homeRelative;
}

// Writes `content` unless the file already holds it. False with an error on failure.
bool WriteIfChanged(const std::filesystem::path& path, const std::string& content, bool& changed,
                    RegistrationResult& result) {
  changed = platform::ReadIniText(path) != content;
  if (!changed) return true;
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  if (const platform::AtomicWriteResult written = platform::WriteFileAtomically(path, content); !written) {
    result.ok = false;
    result.errors.push_back(written.Message(path));
    return false;
  }
  return true;
}

// Sets "type=desktop" in the [Default Applications] group of a mimeapps.list text,
// keeping every other line.
constexpr std::string_view kDefaultsGroup = "Default Applications";

void RefreshMimeDatabase(const std::filesystem::path& mimeFolder) {
  platform::RunProgram({"update-mime-database", mimeFolder.string()}, platform::ProgramOutputTo::Nowhere);
}

}  // namespace

RegistrationFolders RegistrationFoldersFromEnvironment() {
  return {FromEnvironment("XDG_DATA_HOME", ".local/share"), FromEnvironment("XDG_CONFIG_HOME", ".config")};
}

std::string MimePackageText() {
  return std::string(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
             "  <mime-type type=\"") +
         kKvfsMimeType +
         "\">\n"
         "    <comment>KVVfs.Document</comment>\n"
         "    <comment xml:lang=\"zh_CN\">" +
         text::kFilter +
         "</comment>\n"
         "    <glob pattern=\"*.kvfs\"/>\n"
         "  </mime-type>\n"
         "</mime-info>\n";
}

std::string DesktopEntryText(const std::filesystem::path& program) {
  return platform::WithExecProgram(DesktopEntryTemplate(), program.string())
      .value_or(std::string(DesktopEntryTemplate()));
}

RegistrationResult RegisterFileType(const RegistrationFolders& folders, const std::filesystem::path& program) {
  RegistrationResult result;
  if (folders.dataHome.empty() || folders.configHome.empty()) {
    result.ok = false;
    result.errors.push_back("no home folder: the image file type is not registered");
    return result;
  }
  const std::filesystem::path mimeFolder = folders.dataHome / "mime";
  bool changed = false;
  const bool packageWritten =
      WriteIfChanged(mimeFolder / "packages" / "kv520-kvvfs-document.xml", MimePackageText(), changed, result);
  result.mimePackageChanged = packageWritten && changed;
  WriteIfChanged(folders.dataHome / "applications" / kDesktopFileName, DesktopEntryText(program), changed, result);

  // The default application: set only while nothing else is the type's default.
  const std::filesystem::path list = folders.configHome / "mimeapps.list";
  // A list that cannot be read, or too long for one, is left as it is: writing it anew
  // would lose the defaults of every other type.
  std::string why;
  if (std::optional<platform::IniFile> defaults = platform::LoadIniFile(list, &why); !defaults) {
    result.ok = false;
    result.errors.push_back(why);
  } else {
    const std::optional<std::string> current = defaults->Value(kDefaultsGroup, kKvfsMimeType);
    std::string currentFirst;
    if (current) currentFirst = current->substr(0, current->find(';'));
    if (!current || currentFirst.empty() || currentFirst == kDesktopFileName) {
      defaults->SetString(kDefaultsGroup, kKvfsMimeType, std::string(kDesktopFileName) + ";");
      if (WriteIfChanged(list, defaults->Text(), changed, result)) result.defaultSet = true;
    }
  }
  // The database is refreshed when the package changed or the database is missing. A
  // database that cannot be looked for is reported as a write that fails is.
  if (packageWritten) {
    const std::filesystem::path cache = mimeFolder / "mime.cache";
    std::error_code error;
    const bool cached = std::filesystem::exists(cache, error);
    if (error) {
      result.ok = false;
      result.errors.push_back("cannot look for " + cache.string() + ": " + error.message());
    } else if (result.mimePackageChanged || !cached) {
      RefreshMimeDatabase(mimeFolder);
    }
  }
  return result;
}

}  // namespace kv::cardshelf
