// Input, response and exit through the trap, and the input block before a run.
#include <gtest/gtest.h>

#include <fstream>

#include "card_os_test_support.h"
#include "platform/testing/temp_dir.h"

namespace {

using namespace KV520;
using cardos_test::Bytes;
using cardos_test::CardOsFixture;
using cardos_test::ErrorLine;

// Copies count bytes of the machine's XDATA from address onward, so a region can be compared with
// expected bytes; address plus count must stay inside XDATA.
Bytes Xdata(const SimMachine& machine, uint16_t address, size_t count) {
  return Bytes(machine.XDATA.begin() + address, machine.XDATA.begin() + address + count);
}

// All four blocks share one fixture, so each later block sees the XDATA and host answer that the
// earlier blocks left.
TEST(GetInput, WritesExactlyTheAskedLengthHoweverTheRequestEnded) {
  CardOsFixture f;
  f.host.answer.length = 4;  // the caller shortened the length; the buffer still holds 16
  for (uint8_t i = 0; i < 16; ++i) f.host.answer.bytes[i] = static_cast<uint8_t>(0xA0 + i);
  f.machine->XDATA[0x0710] = 0x55;
  // The slots are a pointer (type 0x01, address 0x0700) followed by the length bytes 0x12 and 16.
  // The host is asked for 16 bytes, and exactly 16 land at 0x0700-0x070F, although the answer's
  // own length is 4.
  EXPECT_EQ(f.Call(0xFF10, {0x01, 0x07, 0x00, 0x12, 16}), 0);  // only slot 4 of the length counts
  EXPECT_EQ(f.host.inputRequests, std::vector<uint32_t>{16});
  EXPECT_EQ(Xdata(*f.machine, 0x0700, 16), Bytes(f.host.answer.bytes.begin(), f.host.answer.bytes.begin() + 16));
  // The byte just past the asked length keeps its 0x55, so the copy stops at the asked length and
  // not at the size of the answer buffer.
  EXPECT_EQ(f.machine->XDATA[0x0710], 0x55);

  f.host.answer = CardInput{};  // not accepted, nothing entered: zeros all the same
  EXPECT_EQ(f.Call(0xFF10, {0x01, 0x07, 0x00, 0x00, 2}), 0);
  // The first two bytes are zeroed while 0x0702 keeps 0xA2 from the first answer. This shows both
  // the zero fill and that it stops at the asked length of 2.
  EXPECT_EQ(Xdata(*f.machine, 0x0700, 3), (Bytes{0, 0, 0xA2}));
  EXPECT_TRUE(f.host.lines.empty());

  // A pointer of type 0xFF gives status 3 and exactly one error line under the call's name.
  EXPECT_EQ(f.Call(0xFF10, {0xFF, 0x07, 0x00, 0x00, 2}), 3);
  EXPECT_EQ(f.host.lines, std::vector<std::string>{ErrorLine("_get_input", "无效的地址")});

  f.host.throwOnAsk = true;  // a request that fails counts as one answered with nothing
  f.machine->XDATA[0x0700] = 0x77;
  EXPECT_EQ(f.Call(0xFF10, {0x01, 0x07, 0x00, 0x00, 1}), 0);
  // The 0x77 stored first becomes zero, so the zero fill also happens when the host request
  // throws.
  EXPECT_EQ(f.machine->XDATA[0x0700], 0);
}

TEST(SetResponse, HandsTheWholeResponseToTheHost) {
  CardOsFixture f;
  for (uint32_t i = 0; i < 300; ++i) f.machine->CODE[0x2000 + i] = static_cast<uint8_t>(i * 3);
  // Here the length comes first (0x012C, that is 300), then the pointer (type 0xFF, address
  // 0x2000), so the response is read from CODE.
  EXPECT_EQ(f.Call(0xFF11, {0x01, 0x2C, 0xFF, 0x20, 0x00}), 0);  // 300 bytes from CODE
  ASSERT_EQ(f.host.responses.size(), 1u);
  EXPECT_EQ(f.host.responses[0], Bytes(f.machine->CODE.begin() + 0x2000, f.machine->CODE.begin() + 0x2000 + 300));
  // A zero length gives the host an empty response even though the pointer names internal address
  // 0x10.
  EXPECT_EQ(f.Call(0xFF11, {0x00, 0x00, 0x00, 0x00, 0x10}), 0);  // an empty response
  EXPECT_EQ(f.host.responses.at(1), Bytes{});
  // Refused before anything is shown.
  EXPECT_EQ(f.Call(0xFF11, {0x00, 0x11, 0x00, 0x00, 0xF0}), 3);
  // A length of 17 from internal address 0xF0 gives status 3, and the host's list still holds only
  // the two earlier responses.
  EXPECT_EQ(f.host.responses.size(), 2u);
  EXPECT_EQ(f.host.lines, std::vector<std::string>{ErrorLine("set_response", "无效的地址")});
}

TEST(Exit, SavesTheCardStopsTheRunAndLeavesR7) {
  kv::platform::testing::TempDir dir;
  CardOsFixture f;
  // The save goes to a path inside the temporary folder, so the test can load it back below.
  f.host.savePath = dir.Path() / "saved.kvfs";
  cardos_test::BuildFixtureImage(f.card);
  f.record.R[7] = 0x3C;
  // LCALL FF00; LCALL FF01
  f.Place(0x0200, {0x12, 0xFF, 0x00, 0x12, 0xFF, 0x01});
  // Runs the two LCALLs placed above, and the host counts one save and one stop for the pair.
  f.Step(2);
  EXPECT_EQ(f.host.saves, 1);
  EXPECT_EQ(f.host.stops, 1);
  EXPECT_TRUE(f.os.HasExited());
  // R7 keeps the 0x3C set before the run, so these calls leave it alone.
  EXPECT_EQ(f.record.R[7], 0x3C);
  // Each LCALL is three bytes, so 0x0206 is just past both calls: each trap returned to the
  // instruction after its call.
  EXPECT_EQ(f.Pc(), 0x0206);
  EXPECT_TRUE(f.host.lines.empty());
  CKV520Vfs saved;
  // The saved image is loaded into a separate object with folder 1000 entered, so its file 0x0001
  // can be compared with the card in memory.
  ASSERT_EQ(saved.Load(f.host.savePath.c_str()), VFS_OK);
  ASSERT_EQ(saved.ChangeDir("\\1000"), VFS_OK);
  EXPECT_EQ(cardos_test::FileBytes(saved, 0x0001), cardos_test::FileBytes(f.card, 0x0001));
}

TEST(Exit, AFailedSaveIsPrintedUnderExit) {
  kv::platform::testing::TempDir dir;
  CardOsFixture f;
  // The folder "missing" does not exist, so the save cannot open its file. The run is still
  // stopped, and the failure prints under the exit call's name.
  f.host.savePath = dir.Path() / "missing" / "saved.kvfs";
  f.Call(0xFF01, {});
  EXPECT_EQ(f.host.stops, 1);
  EXPECT_EQ(f.host.lines, std::vector<std::string>{ErrorLine("_exit", "打开文件失败")});
}

TEST(Exit, ACardWithoutTreeIsNeverHandedOnSoTheUsersFileSurvives) {
  kv::platform::testing::TempDir dir;
  CardOsFixture f;
  const std::filesystem::path users = dir.Path() / "users.kvfs";
  {
    // The user's file is written from a separately built image, and its bytes are kept in before
    // for the comparison at the end.
    CKV520Vfs image(0);
    cardos_test::BuildFixtureImage(image);
    ASSERT_EQ(image.Save(users.c_str()), VFS_OK);
  }
  std::ifstream in(users, std::ios::binary);
  const Bytes before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::filesystem::path broken = dir.Path() / "broken.kvfs";
  cardos_test::WriteNotAnImage(broken);
  // Loading a file that is no image leaves the fixture's card without a tree.
  ASSERT_NE(f.card.Load(broken.c_str()), VFS_OK);
  f.host.savePath = users;

  f.Call(0xFF01, {});
  // A card without a tree is not saved at all, so the file at savePath keeps exactly its earlier
  // bytes, as checked below.
  EXPECT_EQ(f.host.saves, 0);
  EXPECT_EQ(f.host.stops, 1);
  EXPECT_EQ(f.host.lines, std::vector<std::string>{ErrorLine("_exit", "无效的文件格式")});
  std::ifstream after(users, std::ios::binary);
  EXPECT_EQ(Bytes((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()), before);
}

TEST(InputBlock, AskedOnceAndWrittenOnlyWhenAccepted) {
  CardOsFixture f;
  f.host.answer.accepted = true;
  f.host.answer.length = 3;
  f.host.answer.bytes[0] = 0x0A;
  f.host.answer.bytes[1] = 0x0B;
  f.host.answer.bytes[2] = 0x0C;
  f.host.answer.bytes[3] = 0x0D;  // beyond the chosen length
  f.machine->XDATA[0x0805] = 0x99;
  EXPECT_EQ(f.os.PrepareInputData(), VFS_OK);
  // The host is asked once, for 256 bytes.
  EXPECT_EQ(f.host.inputRequests, std::vector<uint32_t>{256});
  // The block at XDATA 0x0800 is a big-endian two-byte length (0x0003) followed by that many
  // bytes. The 0x0D beyond the length is not copied, and 0x0805 keeps 0x99.
  EXPECT_EQ(Xdata(*f.machine, 0x0800, 6), (Bytes{0x00, 0x03, 0x0A, 0x0B, 0x0C, 0x99}));
  // Only the first call asks the host, and the second returns VFS_OK without a new request.
  EXPECT_EQ(f.os.PrepareInputData(), VFS_OK);  // a later reset does not ask again
  EXPECT_EQ(f.host.inputRequests.size(), 1u);

  CardOsFixture notAccepted;
  notAccepted.host.answer.length = 3;
  notAccepted.host.answer.bytes[0] = 0x0A;
  EXPECT_EQ(notAccepted.os.PrepareInputData(), VFS_OK);
  // An answer that is not accepted writes zeros for the length and the first data byte, although
  // the answer holds length 3 and 0x0A.
  EXPECT_EQ(Xdata(*notAccepted.machine, 0x0800, 3), Bytes(3, 0));

  CardOsFixture failing;
  failing.host.throwOnAsk = true;
  // A host request that throws makes PrepareInputData return VFS_E_UNKNOWN.
  EXPECT_EQ(failing.os.PrepareInputData(), VFS_E_UNKNOWN);

  CardOsFixture full;
  full.host.answer.accepted = true;
  full.host.answer.length = 300;  // held to 256
  full.host.answer.bytes.fill(0x42);
  EXPECT_EQ(full.os.PrepareInputData(), VFS_OK);
  // 300 is held to 256, which the header gives as 0x01, 0x00. The 256 data bytes end at 0x0901,
  // and 0x0902 stays zero.
  EXPECT_EQ(Xdata(*full.machine, 0x0800, 2), (Bytes{0x01, 0x00}));
  EXPECT_EQ(full.machine->XDATA[0x0802 + 255], 0x42);
  EXPECT_EQ(full.machine->XDATA[0x0802 + 256], 0);
  // Writing 257 bytes directly gives VFS_E_INVALID_LENGTH, and the byte after the block stays
  // zero.
  EXPECT_EQ(full.os.WriteInputBlock(Bytes(257, 1)), VFS_E_INVALID_LENGTH);
  EXPECT_EQ(full.machine->XDATA[0x0802 + 256], 0);
}

}  // namespace
