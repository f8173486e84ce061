// The scripted transport.
#include "platform/testing/hid_scripted.h"

namespace kv::platform::testing {

namespace {
constexpr std::string_view kPrefix = "scripted:";
}

ScriptedHidDevice::ScriptedHidDevice(Script script, HidAttributes attributes, HidCaps caps)
    : script_(std::move(script)), attributes_(attributes), caps_(caps) {}

// A failing flush keeps the queued answers.
bool ScriptedHidDevice::FlushQueue() {
  if (failFlush_) return false;
  queue_.clear();
  return true;
}

// The limit is ignored; each answer the script gives for a written report is queued for later
// reads, and a failing write does not reach the script.
HidIo ScriptedHidDevice::WriteReport(const HidReport& report, std::chrono::milliseconds) {
  if (failWrites_) return HidIo::Failed;
  for (const auto& answer : script_(report)) queue_.push_back(answer);
  return HidIo::Ok;
}

HidIo ScriptedHidDevice::ReadReport(HidReport& report, std::chrono::milliseconds) {
  // Queued answers are read even when reads are set to fail; only an empty queue fails or times
  // out.
  if (queue_.empty()) return failReads_ ? HidIo::Failed : HidIo::TimedOut;
  report = queue_.front();
  queue_.pop_front();
  return HidIo::Ok;
}

// Adding a name twice keeps both entries: Remove erases both and Open uses the later one.
std::string ScriptedHidBackend::Add(const std::string& name, Opener open) {
  std::lock_guard lock(mutex_);
  std::string path = std::string(kPrefix) + name;
  interfaces_.emplace_back(path, std::move(open));
  return path;
}

void ScriptedHidBackend::Remove(const std::string& path) {
  std::lock_guard lock(mutex_);
  std::erase_if(interfaces_, [&](const auto& entry) { return entry.first == path; });
}

// Always a list, empty when nothing is added.
std::optional<std::vector<std::string>> ScriptedHidBackend::ListInterfaces() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> paths;
  for (const auto& [path, open] : interfaces_) paths.push_back(path);
  return paths;
}

bool ScriptedHidBackend::Claims(const std::string& path) const {
  std::lock_guard lock(mutex_);
  for (const auto& [p, open] : interfaces_)
    if (p == path) return true;
  return false;
}

HidOpenResult ScriptedHidBackend::Open(const std::string& path) {
  Opener open;
  {
    // The opener is copied under the lock and run after it is released.
    std::lock_guard lock(mutex_);
    for (const auto& [p, o] : interfaces_)
      if (p == path) open = o;
  }
  if (!open) {
    HidOpenResult none;
    none.error = HidOpenError::NotFound;
    return none;
  }
  return open();
}

}  // namespace kv::platform::testing
