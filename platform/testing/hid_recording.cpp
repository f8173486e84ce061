// The recording transport.
#include "platform/testing/hid_recording.h"

namespace kv::platform::testing {

// Entries from devices used on different threads are kept in the order they take the lock.
void HidTrace::Add(HidTraceEntry entry) {
  std::lock_guard lock(mutex_);
  entries_.push_back(std::move(entry));
}

// A copy, so a test can look at it while recording goes on.
std::vector<HidTraceEntry> HidTrace::Entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

// Only writes that answered Ok; failed or timed-out ones show up in Entries alone.
std::vector<HidReport> HidTrace::Writes() const {
  std::lock_guard lock(mutex_);
  std::vector<HidReport> out;
  for (const auto& e : entries_)
    if (e.kind == HidTraceEntry::Write && e.result == HidIo::Ok) out.push_back(e.report);
  return out;
}

std::vector<HidReport> HidTrace::Reads() const {
  std::lock_guard lock(mutex_);
  std::vector<HidReport> out;
  for (const auto& e : entries_)
    if (e.kind == HidTraceEntry::Read && e.result == HidIo::Ok) out.push_back(e.report);
  return out;
}

void HidTrace::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

RecordingHidDevice::RecordingHidDevice(std::unique_ptr<HidDevice> inner, std::string path,
                                       std::shared_ptr<HidTrace> trace)
    : inner_(std::move(inner)), path_(std::move(path)), trace_(std::move(trace)) {}

bool RecordingHidDevice::FlushQueue() {
  const bool ok = inner_->FlushQueue();
  // Recorded after the inner call returns, with an empty report, so the trace follows completion
  // order.
  trace_->Add({HidTraceEntry::Flush, path_, {}, ok ? HidIo::Ok : HidIo::Failed});
  return ok;
}

HidIo RecordingHidDevice::WriteReport(const HidReport& report, std::chrono::milliseconds limit) {
  const HidIo result = inner_->WriteReport(report, limit);
  trace_->Add({HidTraceEntry::Write, path_, report, result});
  return result;
}

HidIo RecordingHidDevice::ReadReport(HidReport& report, std::chrono::milliseconds limit) {
  const HidIo result = inner_->ReadReport(report, limit);
  // A read that did not succeed is recorded with an empty report rather than whatever the buffer
  // holds.
  trace_->Add({HidTraceEntry::Read, path_, result == HidIo::Ok ? report : HidReport{}, result});
  return result;
}

RecordingHidBackend::RecordingHidBackend(HidBackendList inner, std::shared_ptr<HidTrace> trace)
    : inner_(std::move(inner)), trace_(std::move(trace)) {}

// The lists of all backends are joined in backend order; nothing comes back only when no backend
// answers a list, so a single empty answer gives an empty list.
std::optional<std::vector<std::string>> RecordingHidBackend::ListInterfaces() {
  std::vector<std::string> all;
  bool any = false;
  for (const auto& backend : inner_) {
    if (auto paths = backend->ListInterfaces()) {
      any = true;
      all.insert(all.end(), paths->begin(), paths->end());
    }
  }
  if (!any) return std::nullopt;
  return all;
}

bool RecordingHidBackend::Claims(const std::string& path) const {
  for (const auto& backend : inner_)
    if (backend->Claims(path)) return true;
  return false;
}

// The first backend that claims the path opens it; only a device actually opened is wrapped, so
// its calls land in the shared trace, and an error passes through as answered.
HidOpenResult RecordingHidBackend::Open(const std::string& path) {
  for (const auto& backend : inner_) {
    if (!backend->Claims(path)) continue;
    HidOpenResult result = backend->Open(path);
    if (result.device)
      result.device = std::make_unique<RecordingHidDevice>(std::move(result.device), path, trace_);
    return result;
  }
  HidOpenResult none;
  none.error = HidOpenError::NotFound;
  return none;
}

}  // namespace kv::platform::testing
