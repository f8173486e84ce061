// The driver's settings: which image is the virtual card, the folder and ID of the program
// file in it, the real token of the flash download and its developer PIN.
//
// Until the settings file is read here, the virtual card and its folder come from the
// environment: KV520_VIRTUAL_CARD (the image's path) and KV520_VIRTUAL_CARD_FOLDER (the
// folder, "\" when unset).
#pragma once

#include <string>

namespace benchcore {

inline constexpr const char* kVirtualCardVariable = "KV520_VIRTUAL_CARD";
inline constexpr const char* kVirtualCardFolderVariable = "KV520_VIRTUAL_CARD_FOLDER";

struct DriverSettings {
  std::string VirtualCardPath;
  std::string FilePath = "\\";
  std::string FileID = "0001";
  int RealCard = 0;
  std::string CardPassword;
};

DriverSettings ReadSettings();

// The problem lines of a configuration, empty when it is usable.
std::string CheckSettings(const DriverSettings& settings);

}  // namespace benchcore
