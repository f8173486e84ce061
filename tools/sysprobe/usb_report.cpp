// The USB section, walked over sysfs: controllers usb1, usb2 ... (at most ten), the root
// hub of each, and the devices on the root hub's ports.
#include <algorithm>
#include <charconv>
#include <unistd.h>
#include <vector>

#include "sysprobe/root_files.h"
#include "sysprobe/usb_report.h"

namespace fs = std::filesystem;

namespace kv::sysprobe {
namespace {

// GetUsbReport reports at most this many buses, taken in bus-number order; any buses after the
// tenth are skipped without a message.
constexpr unsigned kMaxControllers = 10;

// One usbN entry of the sysfs devices folder; number is the N parsed from its name, so "usb3"
// gives 3.
struct Bus {
  unsigned number;
  fs::path folder;  // <devices>/usbN
};

// The buses in number order.
std::vector<Bus> ListBuses(const fs::path& devices) {
  std::vector<Bus> buses;
  std::error_code error;
  // The walk stops at the first error in opening or advancing the folder, and the buses found so
  // far are still returned; a missing folder gives an empty list.
  for (fs::directory_iterator it(devices, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    // Only names that start with "usb" and have more after it are kept, so port entries such as
    // "1-2" and interface entries such as "1-0:1.0" are dropped here.
    if (name.rfind("usb", 0) != 0 || name.size() == 3) continue;
    unsigned number = 0;
    const auto parsed = std::from_chars(name.data() + 3, name.data() + name.size(), number);
    // The digits must run to the end of the name: "usb12" gives 12, while "usb1a" is rejected
    // because parsing stops at 'a'.
    if (parsed.ec != std::errc{} || parsed.ptr != name.data() + name.size()) continue;
    buses.push_back({number, it->path()});
  }
  // Sorted numerically, because directory order is not guaranteed and would not put "usb10" after
  // "usb2".
  std::sort(buses.begin(), buses.end(), [](const Bus& a, const Bus& b) { return a.number < b.number; });
  return buses;
}

// A one-number attribute, in decimal or (`base` 16) hexadecimal.
std::optional<unsigned long> ReadNumber(const fs::path& file, int base = 10) {
  const auto text = ReadSmallFile(file, 64);
  if (!text) return std::nullopt;
  const std::string value = TrimRight(*text);
  unsigned long number = 0;
  const auto parsed = std::from_chars(value.data(), value.data() + value.size(), number, base);
  // The trimmed text must be non-empty and must parse to its end; with base 16, "0a" gives 10, but
  // "0x0a" is rejected because from_chars stops at the 'x'.
  if (value.empty() || parsed.ec != std::errc{} || parsed.ptr != value.data() + value.size()) return std::nullopt;
  return number;
}

// The name of the driver bound to `device` (its "driver" link), then "/" and the device's
// own name: the key under which the system keeps that driver instance.
enum class NameQuery { Found, Missing, Failed };
// Missing means no driver link, or one that cannot be examined; Failed means the link is there but
// cannot be read. A link ending in .../usb on device "1-2" gives "usb/1-2".
NameQuery DriverKeyName(const fs::path& device, std::string& name) {
  std::error_code error;
  const fs::path link = device / "driver";
  if (!fs::is_symlink(link, error)) return NameQuery::Missing;
  const fs::path target = fs::read_symlink(link, error);
  if (error || target.filename().empty()) return NameQuery::Failed;
  name = target.filename().string() + "/" + device.filename().string();
  return NameQuery::Found;
}

// The controller of a bus is the device its root hub hangs from.
std::optional<std::string> GetHcdDriverKeyName(UsbLog& log, const fs::path& bus) {
  std::error_code error;
  // canonical resolves the usbN link to the root hub's real place in the device tree, and the
  // parent of that place is the host controller; when canonical fails, the result is treated as
  // Missing.
  const fs::path controller = fs::canonical(bus, error).parent_path();
  std::string name;
  const NameQuery result = error ? NameQuery::Missing : DriverKeyName(controller, name);
  // Only an unreadable link writes "出错!"; either failure still returns nothing, which ends the
  // whole walk in ReportController.
  if (result == NameQuery::Failed) log.Append("出错!\r\n");
  if (result != NameQuery::Found) return std::nullopt;
  return name;
}

// The root hub's device node, through which it is opened.
std::optional<std::string> GetRootHubName(UsbLog& log, const fs::path& bus) {
  std::error_code error;
  // If either attribute is absent, nothing is returned without a log line, while present but
  // unreadable values are logged as errors.
  if (!fs::exists(bus / "busnum", error) || !fs::exists(bus / "devnum", error)) return std::nullopt;
  const auto busNumber = ReadNumber(bus / "busnum");
  const auto deviceNumber = ReadNumber(bus / "devnum");
  // The cap of 999 keeps each number to the three digits of %03lu; busnum 1 and devnum 4 give
  // "/dev/bus/usb/001/004".
  if (!busNumber || !deviceNumber || *busNumber > 999 || *deviceNumber > 999) {
    log.Append("出错!\r\n");
    return std::nullopt;
  }
  return Format("/dev/bus/usb/%03lu/%03lu", *busNumber, *deviceNumber);
}

std::optional<std::string> GetPortDriverKeyName(const fs::path& device) {
  std::string name;
  if (DriverKeyName(device, name) != NameQuery::Found) return std::nullopt;
  return name;
}

// The endpoints of the device's active configuration: bNumEndpoints of its interfaces.
uint32_t CountOpenPipes(const fs::path& device) {
  uint32_t pipes = 0;
  // Interface folders are named "<device>:<config>.<interface>", so for device "1-2" the prefix
  // "1-2:" selects "1-2:1.0", "1-2:1.1" and so on.
  const std::string prefix = device.filename().string() + ":";
  std::error_code error;
  for (fs::directory_iterator it(device, error), end; !error && it != end; it.increment(error)) {
    if (it->path().filename().string().rfind(prefix, 0) != 0) continue;
    // bNumEndpoints is hexadecimal and only its low byte counts; interfaces reading "02" and "01"
    // give 3 pipes, and an unreadable one adds nothing.
    if (const auto endpoints = ReadNumber(it->path() / "bNumEndpoints", 16)) pipes += static_cast<uint32_t>(*endpoints & 0xFF);
  }
  return pipes;
}

// The connection on one port; nothing when the device there cannot be read.
std::optional<UsbConnection> GetConnection(const fs::path& device, unsigned port) {
  UsbConnection connection;
  connection.connectionIndex = port;
  std::error_code error;
  // An empty port is not an error: the connection comes back with only its index and
  // connectionStatus set to 1 skipped.
  if (!fs::exists(device, error)) return connection;  // nothing connected
  connection.connectionStatus = 1;

  // The first 18 bytes must be a device descriptor: bLength at least 18 and bDescriptorType 1.
  // Fields are read at fixed offsets, and the 16-bit ones are little-endian, so bytes 8 and 9
  // holding 0x34 and 0x12 give idVendor 0x1234. Class 9 marks a hub.
  const auto descriptor = ReadSmallFile(device / "descriptors", 18);
  if (!descriptor || descriptor->size() < 18 || static_cast<uint8_t>((*descriptor)[0]) < 18 || (*descriptor)[1] != 1)
    return std::nullopt;
  const auto byte = [&](std::size_t i) { return static_cast<uint8_t>((*descriptor)[i]); };
  connection.deviceClass = byte(4);
  connection.idVendor = static_cast<uint16_t>(byte(8) | byte(9) << 8);
  connection.idProduct = static_cast<uint16_t>(byte(10) | byte(11) << 8);
  connection.iManufacturer = byte(14);
  connection.iSerialNumber = byte(16);
  connection.deviceIsHub = connection.deviceClass == 9;

  const auto speed = ReadSmallFile(device / "speed", 64);
  const auto address = ReadNumber(device / "devnum");
  if (!speed || !address) return std::nullopt;
  // The speed file gives Mbit/s; only "1.5" counts as low speed, and every other value, 480
  // included, is printed as full speed.
  connection.lowSpeed = TrimRight(*speed) == "1.5";
  connection.deviceAddress = static_cast<uint16_t>(*address);
  connection.numberOfOpenPipes = CountOpenPipes(device);
  return connection;
}

// One controller's block; false when an error ended the walk.
bool ReportController(UsbLog& log, const fs::path& devices, const Bus& bus, unsigned index) {
  // Controllers are numbered from 1 in sorted order, not by their bus number.
  log.Append(Format("找到USB控制器:%u\r\n", index + 1));
  const auto key = GetHcdDriverKeyName(log, bus.folder);
  if (!key) return false;
  log.Append("USB控制器:" + *key + "\r\n");
  log.Append("USB控制器名称:" + bus.folder.filename().string() + "\r\n");
  const auto hub = GetRootHubName(log, bus.folder);
  if (!hub) return false;
  log.Append("USB Hub名称:\r\n" + *hub + "\r\n");
  const auto ports = ReadNumber(bus.folder / "maxchild");
  // A missing maxchild, or one above 255, ends the walk; 0 ports gives a block with no port lines.
  if (!ports || *ports > 255) return false;

  for (unsigned port = 1; port <= *ports; ++port) {
    // Only devices directly on the root hub's ports are visited, named "<bus>-<port>": bus 2, port
    // 3 is "2-3".
    const fs::path device = devices / Format("%u-%u", bus.number, port);
    const auto connection = GetConnection(device, port);
    if (!connection) return false;
    log.Append(Format(connection->connectionStatus == 1 ? "第%u端口有USB设备连接\r\n" : "第%u端口没有USB设备连接\r\n", port));
    // "HUB" has no line break, so it joins the start of the next line appended.
    if (connection->deviceIsHub) log.Append("HUB");
    if (connection->connectionStatus != 0) {
      if (const auto name = GetPortDriverKeyName(device)) log.Append("状态：已连接！\r\n连接设备名:" + *name + "\r\n");
    }
    if (connection->connectionStatus == 1) FormatDeviceDescriptor(log, *connection);
  }
  log.Append("\r\n");
  return true;
}

}  // namespace

void FormatDeviceDescriptor(UsbLog& log, const UsbConnection& c) {
  log.Append(Format("connection index:[Port:%u]\r\n", c.connectionIndex));
  log.Append(Format("Device class:0x%X,idVendor:0x%X,\r\nidProduct:0x%X,\r\n ", c.deviceClass, c.idVendor, c.idProduct));
  log.Append(Format("iManufacturer:0x%X,\r\niSerialNumber:0x%X,\r\n", c.iManufacturer, c.iSerialNumber));
  log.Append(c.lowSpeed ? "bus speed：low,\r\n" : "bus speed：full,\r\n");
  log.Append(Format("Device Address:0x%X,\r\nOpen Pipes:0x%X\r\n", c.deviceAddress, c.numberOfOpenPipes));
}

// root is prepended, so with root "/" the walk reads /sys/bus/usb/devices.
void GetUsbReport(std::string& out, const fs::path& root) {
  UsbLog log;
  const fs::path devices = root / "sys/bus/usb/devices";
  const std::vector<Bus> buses = ListBuses(devices);
  for (unsigned index = 0; index < kMaxControllers && index < buses.size(); ++index) {
    // The first controller that fails adds "错误！" and stops the walk; the blocks already written
    // stay in the report.
    if (!ReportController(log, devices, buses[index], index)) {
      log.Append("错误！\r\n");
      break;
    }
  }
  // out is replaced, not appended to.
  out = log.Text();
}

}  // namespace kv::sysprobe
