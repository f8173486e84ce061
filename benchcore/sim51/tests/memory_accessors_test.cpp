// Byte-range accessors: the last byte of a space cannot start a transfer, a transfer that
// would run past the end is refused whole, and a refused transfer copies nothing.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "sim51/sim_machine.h"

namespace {

// One address space under test. read and write return 0 when the transfer is accepted. When the
// start is the space's last byte or beyond, they return that start address. When a transfer would
// run past the end, they return the size. bytes exposes the raw storage, so tests can seed and
// inspect memory without going through the accessors.
struct Space {
  const char* name;
  uint32_t size;
  std::function<uint32_t(SimMachine&, void*, uint32_t, uint32_t)> read;
  std::function<uint32_t(SimMachine&, const void*, uint32_t, uint32_t)> write;
  std::function<uint8_t*(SimMachine&)> bytes;
};

// Built once on first call. The Idata row's bytes also returns DATA, because the indirect view is
// the low 0x100 bytes of DATA.
const std::vector<Space>& Spaces() {
  static const std::vector<Space> spaces = {
      {"Data", 0x10000,
       [](SimMachine& m, void* b, uint32_t s, uint32_t n) { return m.SimReadData(b, s, n); },
       [](SimMachine& m, const void* b, uint32_t s, uint32_t n) { return m.SimWriteData(b, s, n); },
       [](SimMachine& m) { return m.DATA.data(); }},
      {"Idata", 0x100,
       [](SimMachine& m, void* b, uint32_t s, uint32_t n) { return m.IdataRead(b, s, n); },
       [](SimMachine& m, const void* b, uint32_t s, uint32_t n) { return m.IdataWrite(b, s, n); },
       [](SimMachine& m) { return m.DATA.data(); }},
      {"Xdata", 0x10000,
       [](SimMachine& m, void* b, uint32_t s, uint32_t n) { return m.SimReadXdata(b, s, n); },
       [](SimMachine& m, const void* b, uint32_t s, uint32_t n) { return m.SimWriteXdata(b, s, n); },
       [](SimMachine& m) { return m.XDATA.data(); }},
      {"Code", 0x10000,
       [](SimMachine& m, void* b, uint32_t s, uint32_t n) { return m.SimReadCode(b, s, n); },
       [](SimMachine& m, const void* b, uint32_t s, uint32_t n) { return m.SimWriteCode(b, s, n); },
       [](SimMachine& m) { return m.CODE.data(); }},
  };
  return spaces;
}

// Each test gets a newly constructed machine, and the zero checks below depend on its memories
// starting at 0.
class AccessorTest : public ::testing::TestWithParam<Space> {
 protected:
  std::unique_ptr<SimMachine> machine = std::make_unique<SimMachine>();
};

TEST_P(AccessorTest, LastStartAcceptedIsSizeMinusTwo) {
  const Space& space = GetParam();
  // For Idata, size 0x100 gives last 0xFE, so the two bytes 0xFE and 0xFF end exactly at the size
  // and are accepted.
  const uint32_t last = space.size - 2;
  space.bytes(*machine)[last] = 0x12;
  space.bytes(*machine)[last + 1] = 0x34;
  std::array<uint8_t, 2> buffer{};
  EXPECT_EQ(space.read(*machine, buffer.data(), last, 2), 0u);
  EXPECT_EQ(buffer[0], 0x12);
  EXPECT_EQ(buffer[1], 0x34);

  const std::array<uint8_t, 2> data{0xAB, 0xCD};
  EXPECT_EQ(space.write(*machine, data.data(), last, 2), 0u);
  EXPECT_EQ(space.bytes(*machine)[last + 1], 0xCD);
}

TEST_P(AccessorTest, StartAtLastByteOrBeyondIsRefusedWithItsAddress) {
  const Space& space = GetParam();
  // The starts are size-1 (0xFFFF for Data), size itself, and a value far beyond. Even a count of
  // 0 returns the start, so the start check does not depend on the count.
  for (uint32_t start : {space.size - 1, space.size, 0x12345678u}) {
    std::array<uint8_t, 1> buffer{0xEE};
    EXPECT_EQ(space.read(*machine, buffer.data(), start, 1), start);
    EXPECT_EQ(space.read(*machine, buffer.data(), start, 0), start);
    // The untouched 0xEE shows a refused read copied nothing, and the check after the loop shows
    // the refused writes left the last byte at 0.
    EXPECT_EQ(buffer[0], 0xEE);
    EXPECT_EQ(space.write(*machine, buffer.data(), start, 1), start);
  }
  EXPECT_EQ(space.bytes(*machine)[space.size - 1], 0);
}

TEST_P(AccessorTest, TransferRunningPastTheEndIsRefusedWhole) {
  const Space& space = GetParam();
  // The 16 spare bytes keep even a size+1 transfer inside the buffer if the accessor copied
  // anyway.
  std::vector<uint8_t> buffer(space.size + 16, 0xEE);
  // One byte too many, the whole space plus one from 0, and a count that would overflow.
  EXPECT_EQ(space.read(*machine, buffer.data(), space.size - 2, 3), space.size);
  EXPECT_EQ(space.read(*machine, buffer.data(), 0, space.size + 1), space.size);
  // 0x10 + 0xFFFFFFFF wraps a 32-bit sum to 0xF, yet the expected result is still the size, so a
  // wrapped end cannot slip through the bound check.
  EXPECT_EQ(space.read(*machine, buffer.data(), 0x10, 0xFFFFFFFFu), space.size);
  EXPECT_EQ(buffer[0], 0xEE);
  EXPECT_EQ(space.write(*machine, buffer.data(), space.size - 2, 3), space.size);
  // 0x10 + 0xFFFFFFF0 wraps to exactly 0 in 32 bits.
  EXPECT_EQ(space.write(*machine, buffer.data(), 0x10, 0xFFFFFFF0u), space.size);
  EXPECT_EQ(space.bytes(*machine)[0], 0);
  EXPECT_EQ(space.bytes(*machine)[space.size - 2], 0);
  EXPECT_EQ(space.bytes(*machine)[0x10], 0);
}

TEST_P(AccessorTest, WholeSpaceFromZeroFits) {
  const Space& space = GetParam();
  std::vector<uint8_t> data(space.size);
  for (uint32_t i = 0; i < space.size; ++i) data[i] = static_cast<uint8_t>(i * 7);
  // A count equal to the size from 0 is accepted, whereas size+1 in the previous test is refused.
  EXPECT_EQ(space.write(*machine, data.data(), 0, space.size), 0u);
  std::vector<uint8_t> back(space.size);
  EXPECT_EQ(space.read(*machine, back.data(), 0, space.size), 0u);
  EXPECT_EQ(back, data);
}

// Naming each instance by Space::name gives test names ending in /Data, /Idata, /Xdata and /Code.
INSTANTIATE_TEST_SUITE_P(Sim51, AccessorTest, ::testing::ValuesIn(Spaces()),
                         [](const ::testing::TestParamInfo<Space>& info) { return std::string(info.param.name); });

// The write at 0xE0 lies in the SFR range, yet it lands in DATA, and SimReadData reads the same
// bytes back from 0xE1.
TEST(Accessors, IndirectViewIsTheDataBytesSfrsIncluded) {
  auto machine = std::make_unique<SimMachine>();
  const std::array<uint8_t, 3> data{1, 2, 3};
  EXPECT_EQ(machine->IdataWrite(data.data(), 0xE0, 3), 0u);
  EXPECT_EQ(machine->DATA[0xE0], 1);
  EXPECT_EQ(machine->DATA[0xE2], 3);
  std::array<uint8_t, 2> buffer{};
  EXPECT_EQ(machine->SimReadData(buffer.data(), 0xE1, 2), 0u);
  EXPECT_EQ(buffer[1], 3);
}

// The three Idata bytes from 0xFE would reach 0x100, so the write is refused with the Idata size.
TEST(Accessors, DataAboveFFOnlyThroughDataAccessors) {
  auto machine = std::make_unique<SimMachine>();
  const uint8_t value = 0x77;
  EXPECT_EQ(machine->SimWriteData(&value, 0x1234, 1), 0u);
  EXPECT_EQ(machine->DATA[0x1234], 0x77);
  EXPECT_EQ(machine->IdataWrite(&value, 0xFE, 3), 0x100u);
}

// 0xFFFF is refused even for a single byte, while 0xFFFE is the last accepted start.
TEST(Accessors, ReadCodeAtFFFFRefusedAtFFFECopies) {
  auto machine = std::make_unique<SimMachine>();
  machine->CODE[0xFFFE] = 0x5A;
  uint8_t byte = 0;
  EXPECT_EQ(machine->SimReadCode(&byte, 0xFFFF, 1), 0xFFFFu);
  EXPECT_EQ(byte, 0);
  EXPECT_EQ(machine->SimReadCode(&byte, 0xFFFE, 1), 0u);
  EXPECT_EQ(byte, 0x5A);
}

}  // namespace
