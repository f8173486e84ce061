// One device watcher for the process, its changes handed to every registered window.
#include "hid_notification.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <optional>
#include <vector>

#include "platform/device_watch.h"
#include "platform/runtime_folders.h"

namespace kv::tokenforge {
namespace {

class HidNotifier {
 public:
  bool Register(QObject* window, std::function<void(DeviceEvent)> onChange) {
    // The emulated tokens' folder comes from the environment; follow it when it changes.
    const std::filesystem::path runtime = platform::RuntimeDir();
    if (!watcher_ || runtime != runtime_) Watch(runtime);
    if (!watcher_->Valid()) return false;
    listeners_.push_back({QPointer<QObject>(window), std::move(onChange)});
    return true;
  }

 private:
  struct Listener {
    QPointer<QObject> window;
    std::function<void(DeviceEvent)> onChange;
  };

  void Watch(const std::filesystem::path& runtime) {
    delete notifier_;  // QPointer: null once the application has gone
    runtime_ = runtime;
    watcher_.emplace("/dev", runtime);
    if (!watcher_->Valid()) return;
    // Owned by the application, so it ends while the event loop machinery still exists.
    notifier_ = new QSocketNotifier(watcher_->Fd(), QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier_, &QSocketNotifier::activated, [this] { Deliver(); });
  }

  void Deliver() {
    const std::vector<platform::DeviceChange> changes = watcher_->ReadChanges();
    if (changes.empty()) return;
    std::erase_if(listeners_, [](const Listener& l) { return l.window.isNull(); });
    // A handler may register or end windows: deliver to the windows registered now.
    const std::vector<Listener> listeners = listeners_;
    for (const Listener& listener : listeners) {
      for (const platform::DeviceChange& change : changes) {
        if (listener.window.isNull()) break;
        listener.onChange(change.kind == platform::DeviceChangeKind::Arrival ? DBT_DEVICEARRIVAL
                                                                             : DBT_DEVICEREMOVECOMPLETE);
      }
      if (!listener.window.isNull()) listener.onChange(DBT_DEVNODES_CHANGED);
    }
  }

  std::filesystem::path runtime_;
  std::optional<platform::DeviceWatcher> watcher_;
  QPointer<QSocketNotifier> notifier_;
  std::vector<Listener> listeners_;
};

}  // namespace

bool RegisterHidNotification(QObject* window, std::function<void(DeviceEvent)> onChange) {
  static HidNotifier notifier;
  return notifier.Register(window, std::move(onChange));
}

}  // namespace kv::tokenforge
