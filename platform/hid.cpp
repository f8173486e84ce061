// The HID backends of the process and the calls that span them.
#include "platform/hid.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/hid_emulated.h"
#include "platform/hid_hidraw.h"
#include "platform/runtime_folders.h"

namespace kv::platform {
namespace {

// A function-local static is built on its first call, so the mutex exists before any use from
// another static's initialiser.
std::mutex& BackendMutex() {
  static std::mutex m;
  return m;
}

// Backends set by HidUseBackends; empty while the defaults are in use.
HidBackendList& ChosenBackends() {
  static HidBackendList backends;
  return backends;
}

}  // namespace

// The chosen list is copied under the lock. Without a choice, a fresh default list is made on
// every call, with hidraw first and then the emulated tokens in RuntimeDir(). HidOpen and
// HidEnumerate follow that order.
HidBackendList HidBackends() {
  {
    std::lock_guard lock(BackendMutex());
    if (!ChosenBackends().empty()) return ChosenBackends();
  }
  return {std::make_shared<HidrawBackend>(), std::make_shared<EmulatedTokenBackend>(RuntimeDir())};
}

// An empty list brings the defaults back.
void HidUseBackends(HidBackendList backends) {
  std::lock_guard lock(BackendMutex());
  ChosenBackends() = std::move(backends);
}

// A backend whose listing fails is skipped. The result is nullopt only when no backend could list
// at all. For example, a failing hidraw plus an emulated folder with no sockets gives an empty
// vector, not nullopt.
std::optional<std::vector<std::string>> HidEnumerate() {
  std::vector<std::string> all;
  bool anyListed = false;
  for (const auto& backend : HidBackends()) {
    auto paths = backend->ListInterfaces();
    if (!paths) continue;
    anyListed = true;
    all.insert(all.end(), paths->begin(), paths->end());
  }
  if (!anyListed) return std::nullopt;
  return all;
}

HidOpenResult HidOpen(const std::string& path) {
  for (const auto& backend : HidBackends()) {
    // The first backend that claims the path opens it. If that open fails, later backends are not
    // tried.
    if (backend->Claims(path)) return backend->Open(path);
  }
  HidOpenResult result;
  result.error = HidOpenError::NotFound;
  return result;
}

// This follows the LockWaitLimit rules, but the default is 5000 ms and zero falls back to it.
std::chrono::milliseconds HidWaitLimit() {
  constexpr std::chrono::milliseconds kDefault{5000};
  const char* text = std::getenv(kReportTimeoutVariable);
  if (text == nullptr) return kDefault;
  unsigned long value = 0;
  const char* end = text + std::strlen(text);
  auto [rest, error] = std::from_chars(text, end, value);
  if (error != std::errc() || rest != end || value == 0 || value > 3'600'000) return kDefault;
  return std::chrono::milliseconds(value);
}

}  // namespace kv::platform
