// HID backend over Linux hidraw: interfaces are the nodes /dev/hidrawN; their IDs come
// from the HID_ID line of the node's sysfs uevent and their report lengths from its
// report descriptor. Both roots are parameters so that the backend runs on fixture trees.
#pragma once

#include <filesystem>
#include <optional>
#include <span>

#include "platform/hid.h"
#include "platform/unique_fd.h"

namespace kv::platform {

// What a report descriptor says about the reports of an interface.
struct HidReportLayout {
  HidCaps caps;
  bool numberedReports = false;  // the descriptor declares report IDs
};

// Reads a HID report descriptor. Lengths follow the HID class convention: the largest
// report of each kind in bytes plus one for the report ID, 0 when there is none.
// Nothing when the descriptor is cut short.
std::optional<HidReportLayout> ParseReportDescriptor(std::span<const uint8_t> descriptor);

// Reads "HID_ID=bus:vendor:product" from a uevent text.
std::optional<HidAttributes> ParseHidUevent(const std::string& uevent);

// One open hidraw node. Reads of a device without numbered reports arrive without the
// report ID byte; the device puts a 0 in front so that every report has 65 bytes.
class HidrawDevice final : public HidDevice {
 public:
  HidrawDevice(UniqueFd fd, std::optional<HidAttributes> attributes,
               std::optional<HidReportLayout> layout);

  std::optional<HidAttributes> GetAttributes() override { return attributes_; }
  std::optional<HidCaps> GetCaps() override;
  bool FlushQueue() override;
  HidIo WriteReport(const HidReport& report, std::chrono::milliseconds limit) override;
  HidIo ReadReport(HidReport& report, std::chrono::milliseconds limit) override;
  // The node itself: every open of it, however its path was spelt, locks the one device.
  int LockDescriptor() const override { return fd_.Get(); }

 private:
  UniqueFd fd_;
  std::optional<HidAttributes> attributes_;
  std::optional<HidReportLayout> layout_;
};

class HidrawBackend final : public HidBackend {
 public:
  explicit HidrawBackend(std::filesystem::path sysfsRoot = "/sys",
                         std::filesystem::path devRoot = "/dev");

  // <devRoot>/hidrawN for each sysfs class entry hidrawN, in ascending N.
  std::optional<std::vector<std::string>> ListInterfaces() override;
  bool Claims(const std::string& path) const override;
  HidOpenResult Open(const std::string& path) override;

 private:
  std::filesystem::path sysfsRoot_;
  std::filesystem::path devRoot_;
};

}  // namespace kv::platform
