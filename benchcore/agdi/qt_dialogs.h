// The driver's own dialogs as Qt windows (built with the GUI).
#pragma once

#include <memory>

#include "driver_ui.h"

namespace benchcore {

// True when a QApplication runs in the process: the host's, or one the driver made now
// because a display (or a Qt platform) is there to show windows on.
bool EnsureQtApplication();

std::unique_ptr<CDriverUi> MakeQtDialogs();

}  // namespace benchcore
