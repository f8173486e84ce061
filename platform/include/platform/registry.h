// The registry stand-in: a tree of keys, each holding named string values, kept in one
// INI-style settings file.
//
// Key paths are joined by backslashes and start with a root name, for example
// "HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32". Key and value names compare without
// regard to ASCII case and keep the case they were created with. The value named "" is
// the key's default value.
//
// The file is $KV_REGISTRY_FILE when that is set, else registry.ini in the kit's
// configuration folder (ConfigDir(): $XDG_CONFIG_HOME/kv520, ~/.config/kv520 for an unset
// XDG_CONFIG_HOME). Either way it is read and written only when its folder is trusted
// (platform/settings_file.h): a folder another user owns or may write in is refused with
// the reason, as a file that cannot be read or written is.
//
// It is a profile file (platform/ini_file.h): each key is a section; its values are lines `"name"="value"`, the default value
// `@="value"`, with \\ \" \n \r escaped and, in names, '=' written as \x3D:
//
//   [HKEY_CLASSES_ROOT\Comshim.KV520]
//   @="KV520 Class"
//
// A key without values is a section without lines, so empty keys survive a save. Changes
// keep the rest of the file as it was (comments, order, line ends).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ini_file.h"

namespace kv::platform {

class RegistryTree {
 public:
  // A valid key path has non-empty components of printable characters without ']', and
  // no blank at either end, nor before a backslash: every parent of a valid key is valid.
  static bool IsValidKey(std::string_view key);

  RegistryTree();

  bool HasKey(std::string_view key) const;
  // Creates the key and every missing parent. False for an invalid path.
  bool CreateKey(std::string_view key);
  // Removes the key with all its subkeys and values. False when it does not exist.
  bool DeleteKey(std::string_view key);

  std::optional<std::string> GetValue(std::string_view key, std::string_view name) const;
  // Creates the key when needed. False for an invalid key path or a NUL byte.
  bool SetValue(std::string_view key, std::string_view name, std::string_view value);
  bool DeleteValue(std::string_view key, std::string_view name);

  // Names of the direct subkeys, and the values (name, value) of a key as GetValue reads
  // them, each name once, in name order.
  std::vector<std::string> SubKeys(std::string_view key) const;
  std::vector<std::pair<std::string, std::string>> Values(std::string_view key) const;
  // Every key path, in order.
  std::vector<std::string> Keys() const;

  std::string ToIni() const;
  // Parses a settings file's text; on failure nothing is returned and `error` says which
  // line is wrong and why. The parents of its keys that the text does not name are added
  // at its end; a text whose parents would take more than kLargestIniFile is refused.
  static std::optional<RegistryTree> FromIni(std::string_view text, std::string* error);

 private:
  explicit RegistryTree(IniFile ini) : ini_(std::move(ini)) {}

  IniFile ini_;
};

// Where the settings file is, from the environment.
std::filesystem::path RegistryFilePath();

// Reads the file; a missing file is an empty registry. False with `error` for a file that
// cannot be read or parsed, or that lies in a folder that is not trusted.
bool LoadRegistry(const std::filesystem::path& file, RegistryTree& tree, std::string* error);

// Writes the whole tree through a temporary file renamed over the old one, creating the
// folder (owner-only) when needed, so that a failed write leaves the old file whole.
// Nothing is written into a folder that is not trusted.
bool SaveRegistry(const std::filesystem::path& file, const RegistryTree& tree, std::string* error);

// Loads, lets `edit` change the tree and saves it, holding the file's lock throughout
// (UpdateIniFile) so that concurrent editors do not lose each other's changes; in a
// trusted folder only, as SaveRegistry.
// When `edit` returns false nothing is written and the result is false.
bool UpdateRegistry(const std::filesystem::path& file, const std::function<bool(RegistryTree&)>& edit,
                    std::string* error);

}  // namespace kv::platform
