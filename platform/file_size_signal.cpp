// SIGXFSZ ignored while the kit saves, and back at its default in the programs it starts.
#include "platform/file_size_signal.h"

#include <atomic>
#include <csignal>
#include <mutex>

namespace kv::platform {
namespace {

// Whether IgnoreFileSizeSignal changed the disposition (from the default).
std::atomic<bool> changedByKit{false};

}  // namespace

void IgnoreFileSizeSignal() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction current {};
    if (::sigaction(SIGXFSZ, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0 ||
        current.sa_handler != SIG_DFL)
      return;
    // Told before the change: a child started meanwhile is given the default it has now.
    changedByKit = true;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    (void)::sigaction(SIGXFSZ, &ignore, nullptr);
  });
}

ChildSpawnAttributes::ChildSpawnAttributes() {
  ::posix_spawnattr_init(&attributes_);
  if (!changedByKit) return;
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGXFSZ);
  ::posix_spawnattr_setsigdefault(&attributes_, &defaults);
  ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF);
}

ChildSpawnAttributes::~ChildSpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }

}  // namespace kv::platform
