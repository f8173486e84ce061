// A recording transport for tests: wraps other HID backends and records every flush,
// report written and report read (the bytes on the wire), in order, for every device
// opened through it.
//
//   auto trace = std::make_shared<HidTrace>();
//   ScopedHidBackends use({std::make_shared<RecordingHidBackend>(HidBackends(), trace)});
//   ... KVEnum / KVOpen / commands ...
//   trace->Writes()  // the output reports, byte for byte
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/hid.h"

namespace kv::platform::testing {

struct HidTraceEntry {
  enum Kind { Flush, Write, Read } kind;
  std::string path;
  HidReport report{};  // zero for a flush
  HidIo result = HidIo::Ok;
};

// The events of every recording device. Safe to share between threads.
class HidTrace {
 public:
  void Add(HidTraceEntry entry);
  std::vector<HidTraceEntry> Entries() const;
  std::vector<HidReport> Writes() const;  // reports written successfully
  std::vector<HidReport> Reads() const;   // reports read successfully
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<HidTraceEntry> entries_;
};

class RecordingHidDevice final : public HidDevice {
 public:
  RecordingHidDevice(std::unique_ptr<HidDevice> inner, std::string path,
                     std::shared_ptr<HidTrace> trace);
  std::optional<HidAttributes> GetAttributes() override { return inner_->GetAttributes(); }
  std::optional<HidCaps> GetCaps() override { return inner_->GetCaps(); }
  bool FlushQueue() override;
  HidIo WriteReport(const HidReport& report, std::chrono::milliseconds limit) override;
  HidIo ReadReport(HidReport& report, std::chrono::milliseconds limit) override;
  int LockDescriptor() const override { return inner_->LockDescriptor(); }

 private:
  std::unique_ptr<HidDevice> inner_;
  std::string path_;
  std::shared_ptr<HidTrace> trace_;
};

// Lists and opens through `inner`, wrapping every device it opens in a recorder.
class RecordingHidBackend final : public HidBackend {
 public:
  RecordingHidBackend(HidBackendList inner, std::shared_ptr<HidTrace> trace);
  std::optional<std::vector<std::string>> ListInterfaces() override;
  bool Claims(const std::string& path) const override;
  HidOpenResult Open(const std::string& path) override;

 private:
  HidBackendList inner_;
  std::shared_ptr<HidTrace> trace_;
};

// Puts `backends` in place for the life of the object, then restores the defaults.
class ScopedHidBackends {
 public:
  explicit ScopedHidBackends(HidBackendList backends) { HidUseBackends(std::move(backends)); }
  ~ScopedHidBackends() { HidUseBackends({}); }
  ScopedHidBackends(const ScopedHidBackends&) = delete;
  ScopedHidBackends& operator=(const ScopedHidBackends&) = delete;
};

}  // namespace kv::platform::testing
