// Editing an image with the program the desktop registered for image files: the
// .kvfs type's (KV520::kKvfsMimeType) default application in the MIME database (xdg-mime), started
// from its desktop entry's Exec line with the image as an argument, and waited for.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "vfs/vfs_archive.h"

namespace benchcore::dialogs {

inline constexpr const char* kImageMimeType = KV520::kKvfsMimeType;

// The Exec value, as it stands in the file, of the desktop entry `desktopId`: the first
// file of that name in the applications folders of XDG_DATA_HOME and XDG_DATA_DIRS, so
// that a user's entry overrides an installed one of the same name; nothing when there is
// none or it has no Exec key. platform/desktop_entry.h reads the value.
std::optional<std::string> DesktopEntryExec(const std::string& desktopId);

// Runs the registered program on `path` and waits for it to end. False with the reason
// when no program is registered or it could not be started.
bool EditImageWithRegisteredProgram(const std::string& path, std::string& why);

}  // namespace benchcore::dialogs
