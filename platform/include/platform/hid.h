// The HID stand-in: the kit's view of HID interfaces. An interface is found by
// enumeration (a path), opened, asked for its vendor and product ID and its report
// lengths, and exchanges 65-byte reports (byte 0 the report ID, bytes 1 to 64 the
// payload) with a wait that can fail.
//
// Backends provide the interfaces: Linux hidraw nodes for real tokens and the sockets of
// emulated tokens (kvtokend). Enumeration lists every backend's interfaces, hidraw first.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kv::platform {

inline constexpr std::size_t kHidReportSize = 65;
using HidReport = std::array<uint8_t, kHidReportSize>;

struct HidAttributes {
  uint16_t vendorId = 0;
  uint16_t productId = 0;
};

// Report lengths in bytes, the report ID byte included (a 64-byte report gives 65).
struct HidCaps {
  uint16_t inputReportLength = 0;
  uint16_t outputReportLength = 0;
  uint16_t featureReportLength = 0;
};

enum class HidIo {
  Ok,
  Failed,    // the device is gone or the transfer broke
  TimedOut,  // nothing happened within the wait limit
};

// One open HID interface. Not shared between threads without outside locking.
class HidDevice {
 public:
  virtual ~HidDevice() = default;
  virtual std::optional<HidAttributes> GetAttributes() = 0;
  virtual std::optional<HidCaps> GetCaps() = 0;
  // Discards every input report that is waiting. False when the device is unusable.
  virtual bool FlushQueue() = 0;
  virtual HidIo WriteReport(const HidReport& report, std::chrono::milliseconds limit) = 0;
  virtual HidIo ReadReport(HidReport& report, std::chrono::milliseconds limit) = 0;
  // The descriptor whose lock (flock) serialises exchanges with the device between all its
  // handles in every process: a descriptor of the device's own object, which every path,
  // spelling or link that reached the device shares, so that no file name plays a part.
  // -1 for a device that lives in this process alone (a test transport).
  virtual int LockDescriptor() const = 0;
};

enum class HidOpenError {
  None,
  SharingViolation,  // the interface is held exclusively by someone else
  AccessDenied,
  NotFound,
  TimedOut,  // the interface is there but did not answer its opening within the wait limit
  Other,
};

struct HidOpenResult {
  std::unique_ptr<HidDevice> device;
  HidOpenError error = HidOpenError::None;
};

// A source of HID interfaces.
class HidBackend {
 public:
  virtual ~HidBackend() = default;
  // The interfaces present, in the order of the system. Nothing when the list cannot be read.
  virtual std::optional<std::vector<std::string>> ListInterfaces() = 0;
  // True when `path` names an interface of this backend.
  virtual bool Claims(const std::string& path) const = 0;
  virtual HidOpenResult Open(const std::string& path) = 0;
};

using HidBackendList = std::vector<std::shared_ptr<HidBackend>>;

// The backends in use: those set by HidUseBackends, else hidraw over /sys and /dev
// followed by the emulated tokens of RuntimeDir() (built on each call, so a changed
// environment takes effect at once).
HidBackendList HidBackends();

// Replaces the backends of this process (an empty list restores the defaults). For tests
// that put a recording or scripted transport between the library and its tokens.
void HidUseBackends(HidBackendList backends);

// The interfaces of every backend, in backend order. Nothing when no backend could list.
std::optional<std::vector<std::string>> HidEnumerate();

// Opens `path` through the first backend that claims it.
HidOpenResult HidOpen(const std::string& path);

// How long a report transfer may wait: $KV520_REPORT_TIMEOUT_MS milliseconds, default 5000.
inline constexpr const char* kReportTimeoutVariable = "KV520_REPORT_TIMEOUT_MS";
std::chrono::milliseconds HidWaitLimit();

}  // namespace kv::platform
