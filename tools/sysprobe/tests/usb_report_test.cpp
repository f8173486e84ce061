// The USB section walked over fixture trees: two buses, a hub, a low-speed device, and
// the error lines of missing attributes.
#include <functional>
#include <gtest/gtest.h>

#include "fixture_tree.h"
#include "sysprobe/usb_report.h"

namespace kv::sysprobe {
namespace {

using testing::FixtureCopy;
using testing::FixturePath;

// Checks GetUsbReport's text on a fixture tree with two controllers. The first has a low-speed
// device on port 1, a device with no bound driver on port 2 and an empty port 3; the second has a
// hub on port 1. Section walks into a string that starts as "old", so each expected text also
// shows that the output replaces earlier content. Damaged copies show that a missing or malformed
// attribute ends the section with "错误！" and nothing after it. A missing USB tree gives an empty
// string, and twelve hand-made controllers show the ten-controller limit and bus-number order.
constexpr char kController1Head[] =
    "找到USB控制器:1\r\n"
    "USB控制器:xhci_hcd/0000:00:14.0\r\n"
    "USB控制器名称:usb1\r\n"
    "USB Hub名称:\r\n/dev/bus/usb/001/001\r\n";
// A connected port prints its descriptor fields in hex, with a literal space before iManufacturer;
// an empty port gets a single line, and a blank line closes the controller.
constexpr char kController1Ports[] =
    "第1端口有USB设备连接\r\n"
    "状态：已连接！\r\n连接设备名:usb/1-1\r\n"
    "connection index:[Port:1]\r\n"
    "Device class:0x0,idVendor:0x46D,\r\nidProduct:0xC077,\r\n "
    "iManufacturer:0x1,\r\niSerialNumber:0x0,\r\n"
    "bus speed：low,\r\n"
    "Device Address:0x2,\r\nOpen Pipes:0x1\r\n"
    // No driver bound to the token: no status line.
    "第2端口有USB设备连接\r\n"
    "connection index:[Port:2]\r\n"
    "Device class:0x0,idVendor:0x4B56,\r\nidProduct:0x520,\r\n "
    "iManufacturer:0x1,\r\niSerialNumber:0x3,\r\n"
    "bus speed：full,\r\n"
    "Device Address:0x5,\r\nOpen Pipes:0x2\r\n"
    "第3端口没有USB设备连接\r\n"
    "\r\n";
constexpr char kController2Head[] =
    "找到USB控制器:2\r\n"
    "USB控制器:ehci-pci/0000:00:1d.0\r\n"
    "USB控制器名称:usb2\r\n"
    "USB Hub名称:\r\n/dev/bus/usb/002/001\r\n";
// Class 0x9 marks the hub, whose status line reads "HUB状态" rather than "状态".
constexpr char kController2Ports[] =
    "第1端口有USB设备连接\r\n"
    "HUB状态：已连接！\r\n连接设备名:usb/2-1\r\n"
    "connection index:[Port:1]\r\n"
    "Device class:0x9,idVendor:0x5E3,\r\nidProduct:0x608,\r\n "
    "iManufacturer:0x0,\r\niSerialNumber:0x0,\r\n"
    "bus speed：full,\r\n"
    "Device Address:0x3,\r\nOpen Pipes:0x1\r\n"
    "第2端口没有USB设备连接\r\n"
    "\r\n";

std::string Section(const std::filesystem::path& root) {
  // Starting from "old" makes any result that keeps earlier content fail every comparison.
  std::string out = "old";
  GetUsbReport(out, root);
  return out;
}

TEST(GetUsbReport, ListsControllersRootHubsAndPorts) {
  EXPECT_EQ(Section(FixturePath("workstation")),
            std::string(kController1Head) + kController1Ports + kController2Head + kController2Ports);
}

TEST(GetUsbReport, AMissingAttributeEndsTheSectionWithAnErrorLine) {
  const std::string one = std::string(kController1Head) + kController1Ports;
  const std::string usb1 = "sys/devices/pci0000:00/0000:00:14.0/usb1/";
  const std::string usb2 = "sys/devices/pci0000:00/0000:00:1d.0/usb2/";
  struct Case {
    const char* what;
    std::function<void(const FixtureCopy&)> damage;
    std::string expected;
  };
  // Each case expects the text up to the damage plus "错误！". A controller without a driver stops
  // after its count line, a malformed devnum prints "出错!" first, and missing descriptors on the
  // second device keep port 1 and cut at "第2端口". A short descriptor or a missing speed on port 1
  // loses even that port's "第1端口" line, so its text appears only after these are read.
  const Case cases[] = {
      {"controller without a driver", [](const FixtureCopy& t) { t.Remove("sys/devices/pci0000:00/0000:00:1d.0/driver"); },
       one + "找到USB控制器:2\r\n错误！\r\n"},
      {"root hub without its bus number", [&](const FixtureCopy& t) { t.Remove(usb2 + "busnum"); },
       one + "找到USB控制器:2\r\nUSB控制器:ehci-pci/0000:00:1d.0\r\nUSB控制器名称:usb2\r\n错误！\r\n"},
      {"root hub with a malformed device number", [&](const FixtureCopy& t) { t.Write(usb2 + "devnum", "x1\n"); },
       one + "找到USB控制器:2\r\nUSB控制器:ehci-pci/0000:00:1d.0\r\nUSB控制器名称:usb2\r\n出错!\r\n错误！\r\n"},
      {"hub without its port count", [&](const FixtureCopy& t) { t.Remove(usb2 + "maxchild"); },
       one + kController2Head + "错误！\r\n"},
      {"device without its descriptors", [&](const FixtureCopy& t) { t.Remove(usb1 + "1-2/descriptors"); },
       std::string(kController1Head) + std::string(kController1Ports).substr(0, std::string(kController1Ports).find("第2端口")) +
           "错误！\r\n"},
      {"device with a short descriptor", [&](const FixtureCopy& t) { t.Write(usb1 + "1-1/descriptors", "\x12\x01\x00"); },
       std::string(kController1Head) + "错误！\r\n"},
      {"device without its speed", [&](const FixtureCopy& t) { t.Remove(usb1 + "1-1/speed"); },
       std::string(kController1Head) + "错误！\r\n"},
  };
  for (const Case& c : cases) {
    // Each case damages its own fresh copy.
    FixtureCopy tree("workstation");
    c.damage(tree);
    EXPECT_EQ(Section(tree.Root()), c.expected) << c.what;
  }
}

TEST(GetUsbReport, NoUsbMeansAnEmptySection) {
  FixtureCopy tree("workstation");
  tree.Remove("sys/bus/usb");
  EXPECT_EQ(Section(tree.Root()), "");
  // A root that does not exist at all behaves like one without sys/bus/usb.
  EXPECT_EQ(Section("/nonexistent-root"), "");
}

TEST(GetUsbReport, ListsTenControllersAtMost) {
  FixtureCopy tree("workstation");
  tree.Remove("sys/bus/usb/devices");
  std::filesystem::create_directories(tree.Root() / "sys/bus/usb/devices");
  // Each of the twelve controllers gets a root hub with busnum, devnum 1 and maxchild 0 (so no
  // ports), a driver link, and an entry under sys/bus/usb/devices.
  for (int bus = 1; bus <= 12; ++bus) {
    const std::string controller = "sys/devices/hc" + std::to_string(bus);
    const std::string hub = controller + "/usb" + std::to_string(bus);
    tree.Write(hub + "/busnum", std::to_string(bus) + "\n");
    tree.Write(hub + "/devnum", "1\n");
    tree.Write(hub + "/maxchild", "0\n");
    std::filesystem::create_directory_symlink("../../../bus/pci/drivers/xhci_hcd", tree.Root() / controller / "driver");
    std::filesystem::create_directory_symlink("../../../devices/hc" + std::to_string(bus) + "/usb" + std::to_string(bus),
                                              tree.Root() / ("sys/bus/usb/devices/usb" + std::to_string(bus)));
  }
  const std::string section = Section(tree.Root());
  EXPECT_NE(section.find("找到USB控制器:10\r\n"), std::string::npos);
  EXPECT_NE(section.find("USB控制器名称:usb10\r\n"), std::string::npos);  // in number order, not name order
  // Controllers 11 and 12 fall past the limit of ten.
  EXPECT_EQ(section.find("找到USB控制器:11"), std::string::npos);
  EXPECT_EQ(section.find("usb11"), std::string::npos);
}

}  // namespace
}  // namespace kv::sysprobe
