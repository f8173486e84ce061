// Setting up a Keil uVision installation for token projects: the folders offered as
// installations, the debug driver's entry in the installation's Tools.ini and the copies
// of the converter and the driver.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"
#include "projgen/program_dirs.h"
#include "projgen/user_prompts.h"

namespace kv::projgen {

// Where the IDE records its installation (in the registry stand-in's settings file).
inline constexpr const char* kKeilUserKey = "HKEY_CURRENT_USER\\Software\\Keil\\µVision2";
inline constexpr const char* kKeilAppPathKey =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\uv2.exe";
inline constexpr const char* kKeilPathValue = "Path";

// The tool chain's section in Tools.ini and the driver entry written into it.
inline constexpr const char* kToolsIniSection = "C51";
inline constexpr const char* kDriverEntry = "BIN\\Benchcore.dll(\"KV520 Simulator\")";

// At most two installation folders: the user key's path when it names a folder, then the
// App Paths path when it differs from the first and names a folder.
std::vector<std::string> KeilCandidates(const platform::RegistryTree& registry);
// The same from the registry stand-in's file; none when it cannot be read.
std::vector<std::string> KeilCandidates();

// The key "TDRV" + the character 48 + i (mod 256); nothing when that character cannot be
// part of a profile key name (blanks, control characters, '=' and bytes above 0x7E).
std::optional<std::string> DriverKey(int i);

enum class DriverEntryResult { Written, AlreadyPresent, WriteFailed };
// Registers the driver in section C51 of `toolsIni`: nothing is written when a TDRV key
// holds the entry already; otherwise the entry goes under the first free (missing or
// empty) TDRV key. The file keeps every other section, key and byte; another user's
// shared file keeps its owner, group and mode. A write that fails (no free key, the file
// or its lock cannot be used, another holds the lock too long) says why in `why`.
DriverEntryResult RegisterDriver(const std::string& toolsIni, std::string* why = nullptr);

// `relative` (components joined by '/') below `folder`, each component matched to an
// existing entry without regard to ASCII case, as the IDE's own file system would; a
// component that matches nothing is kept as it is.
std::string ResolveNoCase(const std::string& folder, std::string_view relative);

// The set-up after the user chose `ideFolder`: the driver entry, the converter into UV2
// and UV3, the driver into C51/bin, and one result message. A failed entry shows
// "写ini文件失败！" with the reason on a line of its own, and nothing is copied. True when
// it ended with "配置成功！".
bool ConfigureKeil(UserPrompts& prompts, const ProgramDirs& dirs, std::string_view ideFolder);

}  // namespace kv::projgen
