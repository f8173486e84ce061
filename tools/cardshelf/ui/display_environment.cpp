// The environment variables that give Qt a place for windows.
#include "ui/display_environment.h"

#include <cstdlib>

namespace kv::ui {

bool EnvironmentNamesDisplay(const EnvironmentLookup& environment) {
  for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = environment(variable);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

bool EnvironmentNamesDisplay() {
  return EnvironmentNamesDisplay([](const char* name) { return std::getenv(name); });
}

}  // namespace kv::ui
