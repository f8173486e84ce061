// The .kvfs document type's registration with the desktop, written at every start: a
// freedesktop MIME package naming the type, a .desktop entry that opens such files with
// this program, and the type's default application, set only when no other program is
// the default. Files are rewritten only when their content changes, each atomically.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "vfs/vfs_archive.h"

namespace kv::cardshelf {

using KV520::kKvfsMimeType;
inline constexpr const char* kDesktopFileName = "kv520-cardshelf.desktop";

struct RegistrationFolders {
  std::filesystem::path dataHome;    // $XDG_DATA_HOME, else ~/.local/share
  std::filesystem::path configHome;  // $XDG_CONFIG_HOME, else ~/.config
};

// The folders from the environment.
RegistrationFolders RegistrationFoldersFromEnvironment();

// The MIME package's text.
std::string MimePackageText();

// The desktop entry as the kit installs it (tools/cardshelf/desktop/kv520-cardshelf.desktop,
// whose Exec names the program by its name alone; the installation writes its path there).
std::string_view DesktopEntryTemplate();

// The desktop entry for `program`: the installed entry with the program's path in its Exec
// value. The registration writes it under the installed entry's name, so that the user's
// entry overrides the installed one and the desktop lists the program once.
std::string DesktopEntryText(const std::filesystem::path& program);

struct RegistrationResult {
  bool ok = true;
  bool mimePackageChanged = false;
  bool defaultSet = false;  // this program is (now or already) the type's default
  std::vector<std::string> errors;
};

// Writes the registration for `program` and refreshes the user's MIME database when the
// package changed (update-mime-database, when installed).
RegistrationResult RegisterFileType(const RegistrationFolders& folders, const std::filesystem::path& program);

}  // namespace kv::cardshelf
