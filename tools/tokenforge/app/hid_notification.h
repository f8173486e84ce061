// Device-change notifications for Tokenforge's windows, the stand-in of the system's
// device-interface notifications: a window registers a handler, which is called on the GUI
// thread for every token interface that arrives or goes and, after each group of changes,
// once with DBT_DEVNODES_CHANGED, until the window is destroyed.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>

namespace kv::tokenforge {

enum DeviceEvent : uint32_t {
  DBT_DEVNODES_CHANGED = 0x0007,
  DBT_DEVICEARRIVAL = 0x8000,
  DBT_DEVICEREMOVECOMPLETE = 0x8004,
};

// False when the system gives no notifications (the window then gets none).
bool RegisterHidNotification(QObject* window, std::function<void(DeviceEvent)> onChange);

}  // namespace kv::tokenforge
