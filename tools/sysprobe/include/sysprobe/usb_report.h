// The USB section of the report: the host controllers (one per USB bus, as the kernel
// registers a host controller driver instance per bus), the root hub of each and, port
// by port, whether a device is connected and what it is. Read from
// <root>/sys/bus/usb/devices.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace kv::sysprobe {

// What the section shows of the device on a root-hub port.
struct UsbConnection {
  uint32_t connectionIndex = 0;  // the port
  uint32_t connectionStatus = 0; // 1 connected, 0 nothing connected
  uint8_t deviceClass = 0;
  uint16_t idVendor = 0;
  uint16_t idProduct = 0;
  uint8_t iManufacturer = 0;
  uint8_t iSerialNumber = 0;
  bool lowSpeed = false;
  bool deviceIsHub = false;
  uint16_t deviceAddress = 0;
  uint32_t numberOfOpenPipes = 0;
};

// The text the section is written into; each build starts it empty.
class UsbLog {
 public:
  void Append(const std::string& text) { text_ += text; }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// The descriptor lines of a connected device.
void FormatDeviceDescriptor(UsbLog& log, const UsbConnection& connection);

// The whole section, replacing `out`.
void GetUsbReport(std::string& out, const std::filesystem::path& root);

}  // namespace kv::sysprobe
