// The trap: the calling sequence with parameter mode, dispatch of reserved addresses, and
// the call table's registration, on hand-assembled 8051 code.
#include <gtest/gtest.h>

#include <stdexcept>

#include "card_os_test_support.h"
#include "cardos/target_memory.h"

namespace {

using cardos_test::Bytes;
using cardos_test::CardOsFixture;

TEST(CardOsTrap, ParameterModeSavesAndRestoresTheCallersRegisters) {
  CardOsFixture f;
  // MOV A,#11; MOV DPTR,#1234; MOV R0,#56; LCALL FF00; MOV A,#22; ADD A,#0;
  // MOV DPTR,#ABCD; MOV R0,#77; LCALL FF22 (_close)
  f.Place(0x0200, {0x74, 0x11, 0x90, 0x12, 0x34, 0x78, 0x56, 0x12, 0xFF, 0x00, 0x74, 0x22, 0x24, 0x00,
                   0x90, 0xAB, 0xCD, 0x78, 0x77, 0x12, 0xFF, 0x22});
  f.record.R[7] = 0x99;
  f.Step(4);
  EXPECT_TRUE(f.os.ParameterMode());
  EXPECT_EQ(f.record.R[7], 0x99);  // _call_begin leaves R7 alone
  f.Step(5);
  EXPECT_EQ(f.machine->ParamSlots[0], 0x22);
  EXPECT_FALSE(f.os.ParameterMode());
  EXPECT_EQ(f.Pc(), 0x0216);
  EXPECT_EQ(f.record.A, 0x11);
  EXPECT_EQ(f.record.DPH, 0x12);
  EXPECT_EQ(f.record.DPL, 0x34);
  EXPECT_EQ(f.record.R[0], 0x56);
  EXPECT_EQ(f.record.R[7], 8);  // _close(0x22): no such slot
  EXPECT_EQ(f.machine->DATA[0xE0], 0x11);  // the restore reaches the mirrors
  EXPECT_EQ(f.machine->DATA[0x07], 8);
  EXPECT_EQ(f.record.SP, 0);  // nothing pushed, no RET needed
  EXPECT_TRUE(f.host.lines.empty());  // _close never prints
}

TEST(CardOsTrap, AddImmediateAddsOutsideParameterMode) {
  CardOsFixture f;
  f.Place(0x0200, {0x74, 0x30, 0x24, 0x05});  // MOV A,#30; ADD A,#5
  f.Step(2);
  EXPECT_EQ(f.record.A, 0x35);
  EXPECT_EQ(f.machine->ParamSlots[5], 0);
}

TEST(CardOsTrap, EmptyAddressesKeepParameterModeAndR7) {
  for (uint16_t empty : {0xFF26, 0xFF41}) {
    CardOsFixture f;
    // LCALL FF00; LCALL <empty>; MOV A,#9; ADD A,#3
    f.Place(0x0200, {0x12, 0xFF, 0x00, 0x12, 0xFF, static_cast<uint8_t>(empty), 0x74, 0x09, 0x24, 0x03});
    f.record.R[7] = 0x5A;
    f.Step(2);
    EXPECT_EQ(f.Pc(), 0x0206);
    EXPECT_TRUE(f.os.ParameterMode());
    f.Step(2);
    EXPECT_EQ(f.machine->ParamSlots[3], 0x09) << std::hex << empty;
    EXPECT_EQ(f.record.R[7], 0x5A);
  }
}

TEST(CardOsTrap, AddressesWithoutACallAreJumpsWithNothingPushed) {
  CardOsFixture f;
  f.Place(0x0200, {0x12, 0xFF, 0x05});  // LCALL FF05
  f.record.SP = 0x40;
  f.Step();
  EXPECT_EQ(f.Pc(), 0xFF05);
  EXPECT_EQ(f.record.SP, 0x40);
  f.Place(0x0200, {0x12, 0xFF, 0x42});  // between the random-byte and the double calls
  f.Step();
  EXPECT_EQ(f.Pc(), 0xFF42);
  EXPECT_TRUE(f.host.lines.empty());
}

TEST(CardOsTrap, CallWithoutCallBeginRestoresTheLastSavedRegisters) {
  CardOsFixture f;
  // MOV A,#10; MOV R0,#20; LCALL FF00; LCALL FF22; MOV A,#33; MOV R0,#44; LCALL FF22
  f.Place(0x0200, {0x74, 0x10, 0x78, 0x20, 0x12, 0xFF, 0x00, 0x12, 0xFF, 0x22, 0x74, 0x33, 0x78, 0x44,
                   0x12, 0xFF, 0x22});
  f.Step(6);
  EXPECT_EQ(f.record.A, 0x33);
  f.Step();  // works on the slots as they are
  EXPECT_EQ(f.record.R[7], 0);
  EXPECT_EQ(f.record.A, 0x10);
  EXPECT_EQ(f.record.R[0], 0x20);
}

TEST(CardOsTrap, PointerRulesOnAReadIntoInternalMemoryAndProgramMemory) {
  CardOsFixture f;
  cardos_test::BuildFixtureImage(f.card);
  ASSERT_EQ(f.Call(0xFF21, {0x00, 0x02, 0x01, 0x05, 0x00}), 0);  // _open 0002 -> XDATA 0500
  const uint8_t handle = f.machine->XDATA[0x0500];
  // _read 16 bytes into DATA F0: F0 + 16 reaches 0x100 and is refused, 15 are accepted.
  EXPECT_EQ(f.Call(0xFF23, {handle, 0x00, 0x10, 16, 0x00, 0x00, 0xF0}), 3);
  EXPECT_EQ(f.machine->DATA[0xF1], 0);
  EXPECT_EQ(f.Call(0xFF23, {handle, 0x00, 0x10, 15, 0x00, 0x00, 0xF0}), 0);
  EXPECT_EQ(f.machine->DATA[0xF1], 0x11);
  EXPECT_EQ(f.machine->DATA[0xFE], 0x1E);
  EXPECT_EQ(f.machine->DATA[0xFF], 0);
  // A destination in program memory is refused; program memory as a source is read.
  EXPECT_EQ(f.Call(0xFF23, {handle, 0x00, 0x00, 4, 0xFF, 0x30, 0x00}), 3);
  EXPECT_EQ(f.machine->CODE[0x3000], 0);
  f.machine->CODE[0x3000] = 0xC0;
  f.machine->CODE[0x3001] = 0xDE;
  EXPECT_EQ(f.Call(0xFF24, {handle, 0x00, 0x00, 2, 0xFF, 0x30, 0x00}), 0);  // _write from CODE
  EXPECT_EQ(cardos_test::FileBytes(f.card, 0x0002)[0], 0xC0);
  EXPECT_EQ(f.host.lines, std::vector<std::string>(2, cardos_test::ErrorLine("_read/_write", "无效的地址")));
}

// A family of calls registered into a table of its own, as each family of the standard
// table registers its rows.
CardOsOutcome AddSlots(CCardOs& os, const CardOsCall&) {
  os.Machine().Registers().R[6] = static_cast<uint8_t>(SlotByte(os.Machine(), 0) + SlotByte(os.Machine(), 1));
  return CardOsOutcome::RegistersSet();
}

CardOsOutcome FailWithLength(CCardOs&, const CardOsCall&) { return CardOsOutcome::Status(KV520::VFS_E_INVALID_LENGTH); }

TEST(CardOsCallTable, FamiliesRegisterTheirOwnRows) {
  CCardOsCallTable table;
  RegisterCoreCalls(table);
  table.Register({0xFF90, "_sum", nullptr, AddSlots});
  table.Register({0xFF91, "_fails", "fails function", FailWithLength});
  EXPECT_THROW(table.Register({0xFF90, "_again", nullptr, AddSlots}), std::logic_error);
  EXPECT_THROW(table.Register({0xFE00, "_low", nullptr, AddSlots}), std::logic_error);
  EXPECT_EQ(table.Find(0xFF20), nullptr);

  auto machine = std::make_unique<SimMachine>();
  KV520::CDebuggerVfs card(0);
  cardos_test::RecordingHost host;
  CCardOs os(*machine, card, host, table);
  RegisterRecord record{};
  record.R[7] = 0x77;
  // LCALL FF00; MOV A,#3; ADD A,#0; MOV A,#4; ADD A,#1; LCALL FF90; LCALL FF91; LCALL FF20
  const Bytes code = {0x12, 0xFF, 0x00, 0x74, 0x03, 0x24, 0x00, 0x74, 0x04, 0x24, 0x01,
                      0x12, 0xFF, 0x90, 0x12, 0xFF, 0x91, 0x12, 0xFF, 0x20};
  for (size_t i = 0; i < code.size(); ++i) machine->CODE[0x0300 + i] = code[i];
  record.PC = 0x0300;
  for (int i = 0; i < 6; ++i) machine->SimStep(record);
  EXPECT_EQ(record.R[6], 7);
  EXPECT_EQ(record.R[7], 0x77);
  EXPECT_FALSE(os.ParameterMode());
  EXPECT_TRUE(host.lines.empty());
  machine->SimStep(record);
  EXPECT_EQ(record.R[7], 4);
  EXPECT_EQ(host.lines, std::vector<std::string>{cardos_test::ErrorLine("fails function", "无效的长度")});
  machine->SimStep(record);
  EXPECT_EQ(record.PC & 0xFFFF, 0xFF20u);  // not in this table: a jump
}

TEST(CardOsCallTable, StandardTableHoldsTheFileAndExchangeCallsWithTheirErrorNames) {
  const CCardOsCallTable& table = StandardCardOsCalls();
  struct Row {
    uint16_t address;
    const char* errorName;
  };
  for (Row row : {Row{0xFF00, nullptr}, Row{0xFF01, "_exit"}, Row{0xFF10, "_get_input"},
                  Row{0xFF11, "set_response"}, Row{0xFF20, "_create"}, Row{0xFF21, "_read"},
                  Row{0xFF22, nullptr}, Row{0xFF23, "_read/_write"}, Row{0xFF24, "_read/_write"},
                  Row{0xFF25, "_get_file_info"}, Row{0xFF26, nullptr}, Row{0xFF41, nullptr}}) {
    const CardOsCall* call = table.Find(row.address);
    ASSERT_NE(call, nullptr) << std::hex << row.address;
    EXPECT_STREQ(call->errorName, row.errorName) << std::hex << row.address;
  }
  EXPECT_FALSE(table.Find(0xFF00)->endsParameterMode);
  EXPECT_EQ(table.Find(0xFF26)->handler, nullptr);
  EXPECT_EQ(table.Find(0xFF02), nullptr);
}

TEST(CardOsTrap, DestructionUninstallsTheTrap) {
  auto machine = std::make_unique<SimMachine>();
  KV520::CDebuggerVfs card(0);
  cardos_test::RecordingHost host;
  {
    CCardOs os(*machine, card, host);
    EXPECT_EQ(machine->CardOsTrap(), &os);
  }
  EXPECT_EQ(machine->CardOsTrap(), nullptr);
}

}  // namespace
