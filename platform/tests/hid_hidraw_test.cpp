// The hidraw backend: descriptor and uevent reading, enumeration on a fixture sysfs tree,
// and report I/O over a socket pair standing in for /dev/hidrawN.
#include "platform/hid_hidraw.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sys/file.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include "platform/testing/temp_dir.h"

namespace {

using kv::platform::HidIo;
using kv::platform::HidrawBackend;
using kv::platform::HidrawDevice;
using kv::platform::HidReport;
using kv::platform::ParseReportDescriptor;
using kv::platform::UniqueFd;
using kv::platform::testing::TempDir;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A vendor-defined interface with reports of the given sizes in bytes (0: none) and,
// when `reportId` is not 0, that report ID.
std::vector<uint8_t> Descriptor(uint8_t input, uint8_t output, uint8_t feature, uint8_t reportId = 0) {
  std::vector<uint8_t> d = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01};  // usage page, usage, collection
  if (reportId) d.insert(d.end(), {0x85, reportId});
  d.insert(d.end(), {0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08});  // logical 0..255, size 8
  if (input) d.insert(d.end(), {0x95, input, 0x09, 0x01, 0x81, 0x02});
  if (output) d.insert(d.end(), {0x95, output, 0x09, 0x01, 0x91, 0x02});
  if (feature) d.insert(d.end(), {0x95, feature, 0x09, 0x01, 0xB1, 0x02});
  d.push_back(0xC0);
  return d;
}

TEST(HidReportDescriptor, LengthsCountTheReportIdByte) {
  struct Case {
    std::vector<uint8_t> descriptor;
    uint16_t input, output, feature;
    bool numbered;
  } cases[] = {
      {Descriptor(64, 64, 64), 65, 65, 65, false},
      {Descriptor(64, 64, 72, 1), 65, 65, 73, true},
      {Descriptor(64, 64, 63), 65, 65, 64, false},
      {Descriptor(8, 0, 0), 9, 0, 0, false},
  };
  for (const auto& c : cases) {
    auto layout = ParseReportDescriptor(c.descriptor);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->caps.inputReportLength, c.input);
    EXPECT_EQ(layout->caps.outputReportLength, c.output);
    EXPECT_EQ(layout->caps.featureReportLength, c.feature);
    EXPECT_EQ(layout->numberedReports, c.numbered);
  }
}

TEST(HidReportDescriptor, PushPopLongItemsAndTruncation) {
  // Feature of 16 x 4 bytes inside a push/pop, a long item that is skipped, then a
  // feature of 8 x 1 byte with the popped size.
  std::vector<uint8_t> d = {0x75, 0x08, 0xA4, 0x75, 0x20, 0x95, 0x10, 0xB1, 0x02, 0xB4,
                            0xFE, 0x02, 0x10, 0xAA, 0xBB, 0x95, 0x08, 0xB1, 0x02};
  auto layout = ParseReportDescriptor(d);
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->caps.featureReportLength, 64 + 8 + 1);

  auto cut = Descriptor(64, 64, 64);
  cut.resize(cut.size() - 3);  // ends inside the feature item's data
  cut.push_back(0x95);
  EXPECT_FALSE(ParseReportDescriptor(cut));
  EXPECT_FALSE(ParseReportDescriptor(std::vector<uint8_t>{0xFE, 0x05, 0x00, 0x01}));
}

TEST(HidUevent, ReadsVendorAndProductFromHidId) {
  auto a = kv::platform::ParseHidUevent(
      "DRIVER=hid-generic\nHID_ID=0003:00004B56:00000520\nHID_NAME=KV520\n");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->vendorId, 0x4B56);
  EXPECT_EQ(a->productId, 0x0520);
  EXPECT_FALSE(kv::platform::ParseHidUevent("DRIVER=hid-generic\n"));
  EXPECT_FALSE(kv::platform::ParseHidUevent("HID_ID=garbage\n"));
}

class HidrawTree : public ::testing::Test {
 protected:
  void AddNode(const std::string& name, const std::string& uevent,
               const std::vector<uint8_t>& descriptor, bool withDevNode = true) {
    const fs::path device = sys() / "class/hidraw" / name / "device";
    fs::create_directories(device);
    std::ofstream(device / "uevent") << uevent;
    std::ofstream(device / "report_descriptor", std::ios::binary)
        .write(reinterpret_cast<const char*>(descriptor.data()), static_cast<std::streamsize>(descriptor.size()));
    if (withDevNode) std::ofstream(dev() / name) << "";
  }
  fs::path sys() const { return temp.Path() / "sys"; }
  fs::path dev() const { return temp.Path() / "dev"; }

  void SetUp() override { fs::create_directories(dev()); }
  TempDir temp;
};

TEST_F(HidrawTree, ListsNodesInNumericOrderAndOpensThem) {
  AddNode("hidraw10", "HID_ID=0003:00004B56:00000520\n", Descriptor(64, 64, 64));
  AddNode("hidraw2", "HID_ID=0003:0000046D:0000C52B\n", Descriptor(8, 0, 0));
  AddNode("hidraw0", "HID_ID=0003:00004B56:00000520\n", Descriptor(64, 64, 63), false);
  fs::create_directories(sys() / "class/hidraw/notraw");

  HidrawBackend backend(sys(), dev());
  auto list = backend.ListInterfaces();
  ASSERT_TRUE(list);
  EXPECT_EQ(*list, (std::vector<std::string>{dev() / "hidraw0", dev() / "hidraw2", dev() / "hidraw10"}));

  auto opened = backend.Open(dev() / "hidraw10");
  ASSERT_TRUE(opened.device);
  EXPECT_EQ(opened.device->GetAttributes()->vendorId, 0x4B56);
  EXPECT_EQ(opened.device->GetAttributes()->productId, 0x0520);
  EXPECT_EQ(opened.device->GetCaps()->featureReportLength, 65);

  auto missing = backend.Open(dev() / "hidraw0");  // listed in sysfs, no node
  EXPECT_FALSE(missing.device);
  EXPECT_EQ(missing.error, kv::platform::HidOpenError::NotFound);

  EXPECT_TRUE(backend.Claims(dev() / "hidraw7"));
  EXPECT_FALSE(backend.Claims(dev() / "tty0"));
  EXPECT_FALSE(backend.Claims("/elsewhere/hidraw7"));
}

// The lock of a hidraw device is its node: two opens, also through a symbolic link to the
// device folder, exclude each other; another node is another lock.
TEST_F(HidrawTree, EveryOpenOfANodeLocksTheOneDevice) {
  AddNode("hidraw10", "HID_ID=0003:00004B56:00000520\n", Descriptor(64, 64, 64));
  AddNode("hidraw2", "HID_ID=0003:00004B56:00000520\n", Descriptor(64, 64, 64));
  fs::create_directory_symlink(dev(), temp.Path() / "alias");
  auto first = HidrawBackend(sys(), dev()).Open(dev() / "hidraw10");
  auto second = HidrawBackend(sys(), temp.Path() / "alias").Open(temp.Path() / "alias" / "hidraw10");
  auto other = HidrawBackend(sys(), dev()).Open(dev() / "hidraw2");
  ASSERT_TRUE(first.device && second.device && other.device);
  ASSERT_EQ(::flock(first.device->LockDescriptor(), LOCK_EX | LOCK_NB), 0);
  EXPECT_NE(::flock(second.device->LockDescriptor(), LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(errno, EWOULDBLOCK);
  EXPECT_EQ(::flock(other.device->LockDescriptor(), LOCK_EX | LOCK_NB), 0);
}

TEST_F(HidrawTree, MissingClassFolderIsAnEmptyList) {
  HidrawBackend backend(sys(), dev());
  auto list = backend.ListInterfaces();
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->empty());
}

// One end of a seqpacket pair plays the node, the other the device behind it.
struct NodePair {
  NodePair() {
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
    node.Reset(fds[0]);
    peer.Reset(fds[1]);
  }
  UniqueFd node, peer;
};

TEST(HidrawDeviceIo, UnnumberedReportsGainAZeroReportId) {
  NodePair pair;
  kv::platform::HidReportLayout layout{{65, 65, 65}, false};
  HidrawDevice device(std::move(pair.node), std::nullopt, layout);

  HidReport out{};
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(i);
  out[0] = 0;
  ASSERT_EQ(device.WriteReport(out, 1s), HidIo::Ok);
  uint8_t got[100];
  ASSERT_EQ(::recv(pair.peer.Get(), got, sizeof got, 0), 65);  // report ID 0 goes first
  EXPECT_EQ(std::memcmp(got, out.data(), 65), 0);

  uint8_t in[64];
  for (int i = 0; i < 64; ++i) in[i] = static_cast<uint8_t>(0x80 + i);
  ASSERT_EQ(::send(pair.peer.Get(), in, 64, 0), 64);
  HidReport read{};
  read.fill(0xEE);
  ASSERT_EQ(device.ReadReport(read, 1s), HidIo::Ok);
  EXPECT_EQ(read[0], 0);
  EXPECT_EQ(std::memcmp(read.data() + 1, in, 64), 0);
}

TEST(HidrawDeviceIo, NumberedReportsFlushTimeoutAndRemoval) {
  NodePair pair;
  kv::platform::HidReportLayout layout{{65, 65, 65}, true};
  HidrawDevice device(std::move(pair.node), std::nullopt, layout);
  uint8_t in[65] = {7, 1, 2, 3};
  ASSERT_EQ(::send(pair.peer.Get(), in, 65, 0), 65);
  HidReport read{};
  ASSERT_EQ(device.ReadReport(read, 1s), HidIo::Ok);
  EXPECT_EQ(read[0], 7);
  EXPECT_EQ(read[3], 3);

  // Stale input is flushed; then nothing comes within the limit.
  ASSERT_EQ(::send(pair.peer.Get(), in, 65, 0), 65);
  ASSERT_EQ(::send(pair.peer.Get(), in, 65, 0), 65);
  EXPECT_TRUE(device.FlushQueue());
  EXPECT_EQ(device.ReadReport(read, 20ms), HidIo::TimedOut);

  // The device goes away: reads fail at once, and so does the flush.
  pair.peer.Reset();
  EXPECT_EQ(device.ReadReport(read, 5s), HidIo::Failed);
  EXPECT_FALSE(device.FlushQueue());
}

}  // namespace
