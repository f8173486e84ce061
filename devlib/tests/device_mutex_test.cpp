// Device mutex names (the namespace prefix by system version and the converted path), and
// the reason a mutex that cannot be taken gives.
#include "internal/device_mutex.h"

#include <gtest/gtest.h>

#include "internal/device_slots.h"

namespace {

using kv::devlib::DeviceMutexName;
using kv::devlib::GetMutexNamespace;

TEST(DeviceMutex, NamesByVersionOnAHidPath) {
  const char* path = "\\\\?\\hid#x";
  struct Case {
    uint32_t major, minor;
    const char* name;
  } cases[] = {
      {4, 10, "RR?Rhid#x"},
      {4, 90, "RR?Rhid#x"},
      {4, 0, "Global\\RR?Rhid#x"},
      {5, 0, "Global\\RR?Rhid#x"},
      {5, 1, "Global\\RR?Rhid#x"},
      {6, 0, "Local\\RR?Rhid#x"},
      {10, 0, "Local\\RR?Rhid#x"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DeviceMutexName(GetMutexNamespace(c.major, c.minor), path), c.name) << c.major << "." << c.minor;
}

TEST(DeviceMutex, OnlyTheFirst256PathCharactersNameIt) {
  const std::string base(256, 'p');
  EXPECT_EQ(DeviceMutexName("", (base + "tail").c_str()), base);
  EXPECT_EQ(DeviceMutexName("", "/run/kv520/kvtoken-0.sock"), "/run/kv520/kvtoken-0.sock");
}

TEST(DeviceMutex, CreatedMutexesUseThisSystemsPrefix) {
  EXPECT_STREQ(GetMutexNamespace(), "Local\\");
  const KVHANDLE h = kv::devlib::CreateDeviceMutex("\\\\?\\hid#x");
  const auto mutex = kv::devlib::MutexHandles().Get(h);
  ASSERT_TRUE(mutex);
  EXPECT_EQ(mutex->Named().Name(), "Local\\RR?Rhid#x");
  kv::devlib::MutexHandles().Close(h);
}

// A device that hands out a descriptor that cannot be locked.
class UnlockableDevice final : public kv::platform::HidDevice {
 public:
  std::optional<kv::platform::HidAttributes> GetAttributes() override { return {}; }
  std::optional<kv::platform::HidCaps> GetCaps() override { return {}; }
  bool FlushQueue() override { return true; }
  kv::platform::HidIo WriteReport(const kv::platform::HidReport&, std::chrono::milliseconds) override {
    return kv::platform::HidIo::Ok;
  }
  kv::platform::HidIo ReadReport(kv::platform::HidReport&, std::chrono::milliseconds) override {
    return kv::platform::HidIo::TimedOut;
  }
  int LockDescriptor() const override { return 1 << 20; }
};

// A mutex that cannot be taken says why on standard error, once per open (per mutex).
TEST(DeviceMutex, AMutexThatCannotBeTakenSaysWhyOnce) {
  kv::devlib::DeviceMutex mutex(DeviceMutexName(GetMutexNamespace(), "/dev/hidraw7"));
  const UnlockableDevice device;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(mutex.Acquire(device));
  EXPECT_FALSE(mutex.Acquire(device));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "kv520_32: cannot lock Local\\/dev/hidraw7: Bad file descriptor\n");
}

}  // namespace
