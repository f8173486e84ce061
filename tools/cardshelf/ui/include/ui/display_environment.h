// Whether the environment gives Qt somewhere to show windows: QT_QPA_PLATFORM (a platform
// named, offscreen included), DISPLAY or WAYLAND_DISPLAY set to something. Without any of
// them Qt's default platform cannot start and ends the program with an abort, so the kit
// decides before it makes its QApplication: the window programs say what to set
// (ProgramCommandLine), the debug driver keeps to its text interface.
#pragma once

#include <functional>

namespace kv::ui {

// A lookup such as getenv: the variable's value, or nullptr when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

bool EnvironmentNamesDisplay(const EnvironmentLookup& environment);
// The same in the process's own environment.
bool EnvironmentNamesDisplay();

}  // namespace kv::ui
