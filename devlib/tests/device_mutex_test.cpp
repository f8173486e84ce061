// Device mutex names: the namespace prefix by system version and the converted path.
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
  // Two opens of one device share the lock file.
  const KVHANDLE second = kv::devlib::CreateDeviceMutex("\\\\?\\hid#x");
  EXPECT_NE(second, h);
  EXPECT_EQ(kv::devlib::MutexHandles().Get(second)->Named().LockFile(), mutex->Named().LockFile());
  kv::devlib::MutexHandles().Close(h);
  kv::devlib::MutexHandles().Close(second);
}

}  // namespace
