// The developer PIN that KVControl sends before a new ATR (code 33), a setting of the
// library. It is read at every use from the settings file
//
//   $XDG_CONFIG_HOME/kv520/kv520_32.ini     (~/.config/kv520/kv520_32.ini when unset)
//
//   [KVControl]
//   DeveloperPin=409613754096137540961375
//
// The value is the PIN's text; the PIN is its GBK bytes (vfs/pin_text.h), at most 24,
// padded with zero bytes to 24 (as the setup tool pads a typed PIN). Without the file, the section or the key the PIN is the
// card type's default developer PIN.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ini_file.h"

namespace kv::devlib {

using DeveloperPin = std::array<uint8_t, 24>;

std::filesystem::path DeviceSettingsFile();

// Why a developer-PIN setting of `bytes` GBK bytes is refused, for the settings of the
// kit that hold one: "[<section>] <key> is <bytes> bytes long; a developer PIN has at
// most 24".
std::string DeveloperPinTooLong(std::string_view section, std::string_view key, size_t bytes);

// The PIN of a settings file; nothing when the value's GBK bytes are more than 24, with
// the reason in `why` ("[KVControl] DeveloperPin is 25 bytes long; ...").
std::optional<DeveloperPin> DeveloperPinFromSettings(const platform::IniFile& settings, std::string* why = nullptr);

// The PIN of the settings file; nothing when the file exists but cannot be read, its
// folder is not trusted (another user owns it or may write in it) or its value is
// unusable, with the reason, which names the file or its folder, in `why`.
std::optional<DeveloperPin> AtrDeveloperPin(std::string* why = nullptr);

}  // namespace kv::devlib
