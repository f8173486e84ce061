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

// The arguments of a desktop entry's Exec value for one file: quoting and escapes as the
// desktop entry format has them, %f %F %u %U the file, %% a percent sign, other field
// codes dropped. Nothing when the value is empty or its quotes do not close.
std::optional<std::vector<std::string>> ExecArguments(const std::string& exec, const std::string& file);

// The Exec value of the desktop entry `desktopId` in the applications folders of
// XDG_DATA_HOME and XDG_DATA_DIRS; nothing when there is none.
std::optional<std::string> DesktopEntryExec(const std::string& desktopId);

// Runs the registered program on `path` and waits for it to end. False with the reason
// when no program is registered or it could not be started.
bool EditImageWithRegisteredProgram(const std::string& path, std::string& why);

}  // namespace benchcore::dialogs
