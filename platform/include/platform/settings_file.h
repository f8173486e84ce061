// The kit's own settings files in its configuration folder (KV520.ini, kv520_32.ini,
// tokenforge.ini, projgen.ini, registry.ini): profile files (platform/ini_file.h) that are
// read only from a folder CheckConfigDir trusts and written only into one PrepareConfigDir
// has made ready. A folder that another user owns or may write in could hold settings of
// his (a PIN, an image or program folder of his choosing) or receive ours, so it is used
// for neither.
//
//   std::optional<IniFile> ini = LoadSettingsFile(file, &error);   // nothing from such a folder
//   UpdateSettingsFile(file, [](IniFile& ini) { return ini.SetString("S", "k", "v"); }, &error);
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/ini_file.h"

namespace kv::platform {

// The folder is the one holding the file (the current folder for a bare file name). A
// refusal's reason reads "the settings folder cannot be used: <why>", for example
// "... /tmp/kv520-1000/config belongs to another user".

// LoadIniFile of a settings file whose folder can be trusted. From a folder that cannot,
// nothing is read: the result is nothing, with the reason in `error`, as for a file that
// cannot be read. A missing file in a trusted (or missing) folder is an empty one.
std::optional<IniFile> LoadSettingsFile(const std::filesystem::path& file, std::string* error = nullptr);

// SaveIniFile and UpdateIniFile into the file's folder, created owner-only (0700) when
// missing. A folder that cannot be used gets nothing written or created in it: false, with
// the reason in `error`. Both hold a claim on the file (UpdateIniFile), taken in
// the folder that was checked, so every writer of the file, whatever its runtime folder,
// waits for the others; an update reads the file in that folder too. A save that changes
// nothing writes nothing.
bool SaveSettingsFile(const std::filesystem::path& file, const IniFile& ini, std::string* error = nullptr);
bool UpdateSettingsFile(const std::filesystem::path& file, const std::function<bool(IniFile&)>& edit,
                        std::string* error = nullptr);

}  // namespace kv::platform
