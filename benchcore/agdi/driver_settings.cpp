// The driver's settings, read from the environment.
#include "driver_settings.h"

#include <cstdlib>

namespace benchcore {

DriverSettings ReadSettings() {
  DriverSettings settings;
  if (const char* path = std::getenv(kVirtualCardVariable)) settings.VirtualCardPath = path;
  if (const char* folder = std::getenv(kVirtualCardFolderVariable); folder != nullptr && *folder != '\0') {
    settings.FilePath = folder;
  }
  return settings;
}

}  // namespace benchcore
