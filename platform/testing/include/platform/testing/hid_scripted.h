// A scripted HID interface for tests: a stand-in token whose answers come from a function
// of the reports written to it, so that a test can play a token that misbehaves.
#pragma once

#include <deque>
#include <functional>
#include <mutex>

#include "platform/hid.h"

namespace kv::platform::testing {

class ScriptedHidDevice final : public HidDevice {
 public:
  // Called with each report written; returns the reports the device then offers to read.
  using Script = std::function<std::vector<HidReport>(const HidReport& written)>;

  explicit ScriptedHidDevice(Script script, HidAttributes attributes = {}, HidCaps caps = {});

  std::optional<HidAttributes> GetAttributes() override { return attributes_; }
  std::optional<HidCaps> GetCaps() override { return caps_; }
  bool FlushQueue() override;
  HidIo WriteReport(const HidReport& report, std::chrono::milliseconds limit) override;
  // Hands out the next queued report; TimedOut at once when none is queued.
  HidIo ReadReport(HidReport& report, std::chrono::milliseconds limit) override;
  // A device of this process alone: the slot's threads mutex serialises its exchanges.
  int LockDescriptor() const override { return -1; }

  // Reports queued before the next exchange (stale input that a flush must discard).
  void QueueInput(const HidReport& report) { queue_.push_back(report); }
  void FailFlush(bool fail) { failFlush_ = fail; }
  void FailWrites(bool fail) { failWrites_ = fail; }
  // Reads fail after what is queued has been read, as on a device that is gone.
  void FailReads(bool fail) { failReads_ = fail; }

 private:
  Script script_;
  HidAttributes attributes_;
  HidCaps caps_;
  std::deque<HidReport> queue_;
  bool failFlush_ = false;
  bool failWrites_ = false;
  bool failReads_ = false;
};

// A backend of named scripted interfaces ("scripted:<name>"), listed in the order added.
class ScriptedHidBackend final : public HidBackend {
 public:
  using Opener = std::function<HidOpenResult()>;

  // Adds an interface; returns its path.
  std::string Add(const std::string& name, Opener open);
  // Takes the interface at `path` off the list.
  void Remove(const std::string& path);

  std::optional<std::vector<std::string>> ListInterfaces() override;
  bool Claims(const std::string& path) const override;
  HidOpenResult Open(const std::string& path) override;

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, Opener>> interfaces_;
};

}  // namespace kv::platform::testing
