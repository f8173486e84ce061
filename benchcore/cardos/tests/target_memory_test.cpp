// Parameter slots and the refusal rules of generic-pointer transfers.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "cardos/target_memory.h"

namespace {

using KV520::VFS_E_INVALID_ADDRESS;
using KV520::VFS_OK;

// Slots are read big-endian from consecutive ParamSlots entries: the word at slot 1 is 0x12 then
// 0x34, and a pointer at slot 0 takes its type from slot 0 and its address from slots 1 and 2. The
// index wraps at 256, so the word at slot 255 joins slot 255 (0xAB) with slot 0 (0x01).
TEST(Slots, MultiByteValuesAreBigEndianAndPointersAreTypeThenAddress) {
  auto machine = std::make_unique<SimMachine>();
  const uint8_t bytes[] = {0x01, 0x12, 0x34, 0x56, 0x78};
  for (unsigned i = 0; i < sizeof bytes; ++i) machine->ParamSlots[i] = bytes[i];
  machine->ParamSlots[255] = 0xAB;
  EXPECT_EQ(SlotByte(*machine, 4), 0x78);
  EXPECT_EQ(SlotWord(*machine, 1), 0x1234);
  EXPECT_EQ(SlotLong(*machine, 1), 0x12345678u);
  const TargetPointer pointer = SlotPointer(*machine, 0);
  EXPECT_EQ(pointer.memoryType, 0x01);
  EXPECT_EQ(pointer.address, 0x1234);
  EXPECT_EQ(SlotWord(*machine, 255), 0xAB01);  // slot numbers wrap instead of reading beyond
}

// One generic-pointer transfer: the memory type byte, start address and length, and whether a read
// and a write of it are expected to be accepted.
struct TransferCase {
  uint8_t type;
  uint16_t address;
  uint32_t length;
  bool readable;
  bool writable;
};

class TransferRules : public ::testing::TestWithParam<TransferCase> {};

TEST_P(TransferRules, RefusedWholeOrCopiedWhole) {
  const TransferCase c = GetParam();
  auto machine = std::make_unique<SimMachine>();
  // Each space gets its own byte pattern, so a read copied from the wrong space or offset fails
  // the byte-by-byte check below.
  for (uint32_t i = 0; i < SIM_SPACE_SIZE; ++i) {
    machine->DATA[i] = static_cast<uint8_t>(i);
    machine->XDATA[i] = static_cast<uint8_t>(i ^ 0x5A);
    machine->CODE[i] = static_cast<uint8_t>(i ^ 0xA5);
  }
  // A snapshot of all three spaces, compared after the write to show that a refused write changes
  // nothing.
  const auto before = std::make_unique<SimMachine>();
  before->DATA = machine->DATA;
  before->XDATA = machine->XDATA;
  before->CODE = machine->CODE;

  // One spare byte of 0xEE past the length catches a read that copies too far, and a refused read
  // must leave every byte 0xEE.
  std::vector<uint8_t> buffer(c.length + 1, 0xEE);
  EXPECT_EQ(ReadTargetMemory(*machine, buffer.data(), c.type, c.address, c.length),
            c.readable ? VFS_OK : VFS_E_INVALID_ADDRESS);
  // The space the type selects: 0x00 is internal, 0x01 and 0xFE are external, and every other type
  // is program memory.
  const uint8_t* space = c.type == 0x00 ? machine->DATA.data()
                         : (c.type == 0x01 || c.type == 0xFE) ? machine->XDATA.data()
                                                              : machine->CODE.data();
  for (uint32_t i = 0; i < c.length; ++i) {
    ASSERT_EQ(buffer[i], c.readable ? space[c.address + i] : 0xEE) << "byte " << i;
  }
  EXPECT_EQ(buffer[c.length], 0xEE);  // nothing beyond the length

  std::vector<uint8_t> data(c.length, 0xC3);
  EXPECT_EQ(WriteTargetMemory(*machine, data.data(), c.type, c.address, c.length),
            c.writable ? VFS_OK : VFS_E_INVALID_ADDRESS);
  // Program memory must match the snapshot in every case, since none of the cases may write it.
  EXPECT_EQ(machine->CODE, before->CODE);
  if (!c.writable) {
    EXPECT_EQ(machine->DATA, before->DATA);
    EXPECT_EQ(machine->XDATA, before->XDATA);
  } else if (c.length > 0) {
    EXPECT_EQ(space[c.address], 0xC3);
    EXPECT_EQ(space[c.address + c.length - 1], 0xC3);
  }
}

// Zero-length transfers still have their start address checked: DATA 0x0100 is refused, while
// program memory 0x0000 can be read with length 0 but not written.
INSTANTIATE_TEST_SUITE_P(
    CardOs, TransferRules,
    ::testing::Values(
        // Internal memory: address + length at most 255, so DATA 0xFF is never reached.
        TransferCase{0x00, 0xF0, 15, true, true}, TransferCase{0x00, 0xF0, 16, false, false},
        TransferCase{0x00, 0x00, 255, true, true}, TransferCase{0x00, 0x0100, 0, false, false},
        TransferCase{0x00, 0x0010, 0, true, true},
        // External memory by either type: address + length at most 0xFFFF.
        TransferCase{0x01, 0xFFF0, 15, true, true}, TransferCase{0x01, 0xFFF0, 16, false, false},
        TransferCase{0xFE, 0x1000, 200, true, true}, TransferCase{0xFE, 0xFFFF, 1, false, false},
        TransferCase{0x01, 0x0000, 0xFFFF, true, true},
        // Program memory (0xFF and every other type): read, never written.
        TransferCase{0xFF, 0x2000, 8, true, false}, TransferCase{0x42, 0x2000, 8, true, false},
        TransferCase{0xFF, 0xFFF8, 8, false, false}, TransferCase{0xFF, 0x0000, 0, true, false}));

}  // namespace
