// A stop from a second thread while a go runs on the host's thread: the go ends, and the
// stop leaves nothing behind that cancels the next run. Built with ThreadSanitizer, which
// reports any unsynchronised access between the two threads.
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "benchcore/agdi.h"
#include "benchcore/driver_settings.h"
#include "platform/testing/temp_dir.h"
#include "recording_host.h"
#include "vfs/kv520_vfs.h"

namespace {

using agdi_test::RecordingHost;
using kv::platform::testing::TempDir;

class StopFromThread : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(KV520::CKV520Vfs(0).Save(card.c_str()), KV520::VFS_OK);
    benchcore::DriverSettings settings;
    settings.VirtualCardPath = card;
    ASSERT_TRUE(benchcore::WriteSettings(settings));
    ASSERT_EQ(AG_Init(AG_INIT_INITIALISE, nullptr), 0u);
    // 0000: INC A; 0001: SJMP 0000
    uint8_t code[] = {0x04, 0x80, 0xFD};
    AgAddress where{};
    where.address = AG_SPACE_CODE;
    ASSERT_EQ(AG_MemAcc(AG_MEM_WRITE, code, &where, sizeof code), AG_MEM_OK);
    uint32_t pc = AG_SPACE_CODE;
    ASSERT_EQ(AG_RegAcc(AG_REG_WRITE, AG_REG_PC, &pc), 0u);
  }

  static uint8_t A() {
    uint8_t a = 0;
    EXPECT_EQ(AG_RegAcc(AG_REG_READ, AG_REG_A, &a), 0u);
    return a;
  }

  TempDir dir;
  std::string card = (dir.Path() / "card.kvfs").string();
  RecordingHost host;
};

TEST_F(StopFromThread, EndsTheGoAndCancelsNothingAfterIt) {
  for (int round = 0; round < 10; ++round) {
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
      // Memory access is refused while the go runs: that is when the stop may come.
      uint8_t byte = 0;
      AgAddress where{};
      where.address = AG_SPACE_CODE;
      while (AG_MemAcc(AG_MEM_READ, &byte, &where, 1) != AG_MEM_REFUSED) std::this_thread::yield();
      std::this_thread::sleep_for(std::chrono::milliseconds(round));
      EXPECT_EQ(AG_GoStep(AG_STOP, 0, nullptr), 1u);
      stopped = true;
    });
    EXPECT_EQ(AG_GoStep(AG_GO, 0, nullptr), 0u);
    stopper.join();
    EXPECT_TRUE(stopped);
    EXPECT_LE(host.PcCell() & 0xFFFF, 1u);

    // The run's end cleared the stop: a step executes again.
    uint8_t before = A();
    if ((host.PcCell() & 0xFFFF) == 1) AG_GoStep(AG_STEP, 1, nullptr);  // back to the INC
    before = A();
    EXPECT_EQ(AG_GoStep(AG_STEP, 1, nullptr), 0u);
    EXPECT_EQ(A(), static_cast<uint8_t>(before + 1));
  }
}

}  // namespace
