// The driver's own dialogs as Qt windows (built with the GUI).
#pragma once

#include <memory>

#include "driver_ui.h"

namespace benchcore {

// True when the driver's windows can be shown: in the host's QApplication, or, where the
// host has none, in one of the driver's own, as a display (or a Qt platform) is there.
bool CanShowQtWindows();

std::unique_ptr<CDriverUi> MakeQtDialogs();

}  // namespace benchcore
