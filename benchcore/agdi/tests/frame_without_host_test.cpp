// The driver before the host has handed over its window: nothing is sent anywhere, memory
// access says that it transferred nothing, and a reset does nothing.
#include <gtest/gtest.h>

#include "benchcore/agdi.h"

namespace {

TEST(FrameWithoutHostWindow, MemoryAccessFailsAndResetDoesNothing) {
  uint8_t byte = 0x5A;
  AgAddress where{};
  where.address = AG_SPACE_XDATA | 0x10;
  EXPECT_EQ(AG_MemAcc(AG_MEM_READ, &byte, &where, 1), AG_MEM_READ_FAILED);
  EXPECT_EQ(where.errorAddress, AG_SPACE_XDATA | 0x10);
  EXPECT_EQ(byte, 0x5A);
  EXPECT_EQ(AG_MemAcc(AG_MEM_WRITE, &byte, &where, 1), AG_MEM_WRITE_FAILED);
  EXPECT_EQ(AG_MemAcc(7, &byte, &where, 1), AG_MEM_UNKNOWN_CODE);
  EXPECT_EQ(AG_Init(AG_INIT_EXECUTE | AG_EXEC_RESET, nullptr), 0u);
  EXPECT_EQ(AG_RegAcc(9, 0, &byte), 3u);
  EXPECT_EQ(AG_AllReg(9, nullptr), 3u);
}

}  // namespace
