// The developer PIN that formatting verifies on the new root: the card type's default,
// unless the settings file tokenforge.ini names another:
//
//   [Format]
//   DeveloperPin=409613754096137540961375
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "tokenforge/dev_pin_prompt.h"

namespace kv::tokenforge {

// $XDG_CONFIG_HOME/kv520/tokenforge.ini.
std::filesystem::path TokenforgeSettingsFile();

// The PIN from settings text: the default without the key; nothing for a value longer
// than 24 bytes, with the reason in `why` ("[Format] DeveloperPin is 25 bytes long; ...").
std::optional<DevPinBytes> FormatDevPinFromSettings(std::string_view text, std::string* why = nullptr);

// The PIN from the settings file; nothing when the file cannot be read, its folder is not
// trusted (another user owns it or may write in it) or its value is unusable, with the
// reason, which names the file or its folder, in `why`.
std::optional<DevPinBytes> FormatDevPin(std::string* why = nullptr);

}  // namespace kv::tokenforge
