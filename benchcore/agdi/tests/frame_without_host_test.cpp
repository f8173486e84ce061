// The driver before the host has handed over its window, and after the host's window has
// gone: nothing is sent anywhere, memory access says that it transferred nothing, and a
// reset does nothing.
#include <cstring>

#include <gtest/gtest.h>

#include "benchcore/agdi.h"

namespace {

void ExpectNoHostBehaviour() {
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

TEST(FrameWithoutHostWindow, MemoryAccessFailsAndResetDoesNothing) { ExpectNoHostBehaviour(); }

// What a host hands over and then withdraws, and what the driver did with it afterwards.
struct Host {
  int sent = 0;
  int posted = 0;
  int failures = 0;
  static inline int callbacks = 0;
  AgHostWindow window{this,
                      [](void* h, uint32_t, uintptr_t, intptr_t) -> intptr_t { return ++static_cast<Host*>(h)->sent; },
                      [](void* h, uint32_t, uintptr_t, intptr_t) { ++static_cast<Host*>(h)->posted; },
                      nullptr,
                      nullptr,
                      [](void* h, const char*) { ++static_cast<Host*>(h)->failures; }};
  AgBreakpoint* list = nullptr;
  uint32_t pcCell = 0xDEADBEEF;
  uintptr_t modelessCell = 0;
  AgOptionRecord options{};
  static void* Callback(uint32_t, void*) {
    ++callbacks;
    return nullptr;
  }
};

// A host whose window goes while the driver stays loaded hands item 10 again as null: the
// driver forgets the window and every cell, record and function handed over with it.
TEST(FrameWithoutHostWindow, AWithdrawnWindowIsForgottenWithEverythingHandedOverWithIt) {
  Host host;
  std::strcpy(host.options.options, "-S3 -B9600 -O512");
  ASSERT_EQ(EnumUv351(&host.options, 2), 8051u);
  AG_Init(AG_INIT_ITEM | AG_ITEM_HOST_WINDOW, &host.window);
  AG_Init(AG_INIT_ITEM | AG_ITEM_HOST_MESSAGE, reinterpret_cast<void*>(uintptr_t{0x8001}));
  AG_Init(AG_INIT_ITEM | AG_ITEM_CALLBACK, reinterpret_cast<void*>(&Host::Callback));
  AG_Init(AG_INIT_ITEM | AG_ITEM_BREAKPOINTS, &host.list);
  AG_Init(AG_INIT_ITEM | AG_ITEM_PC_CELL, &host.pcCell);
  AG_Init(AG_INIT_ITEM | AG_ITEM_MODELESS_CELL, &host.modelessCell);
  // Handed over: the driver writes the PC cell.
  uint32_t pc = AG_SPACE_CODE | 0x0100;
  ASSERT_EQ(AG_RegAcc(AG_REG_WRITE, AG_REG_PC, &pc), 0u);
  ASSERT_EQ(AG_GoStep(AG_STEP, 1, nullptr), 0u);
  ASSERT_NE(host.pcCell, 0xDEADBEEF);

  AG_Init(AG_INIT_ITEM | AG_ITEM_HOST_WINDOW, nullptr);
  // From here on, whatever the driver still reached of the host would change these.
  host.sent = host.posted = host.failures = Host::callbacks = 0;
  host.pcCell = 0xDEADBEEF;
  std::strcpy(host.options.options, "kept");

  ExpectNoHostBehaviour();
  EXPECT_EQ(AG_GoStep(AG_STEP, 1, nullptr), 0u);
  EXPECT_EQ(AG_Init(AG_INIT_EXECUTE | AG_EXEC_UNINITIALISE, nullptr), 0u);  // writes no option text
  AG_Init(AG_INIT_INITIALISE, nullptr);  // back from the shutdown, for the tests after this one
  EXPECT_EQ(host.pcCell, 0xDEADBEEF);
  EXPECT_STREQ(host.options.options, "kept");
  EXPECT_EQ(host.sent + host.posted + host.failures, 0);
  EXPECT_EQ(Host::callbacks, 0);
}

}  // namespace
