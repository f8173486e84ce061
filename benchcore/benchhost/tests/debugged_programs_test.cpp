// SDCC-built programs debugged through benchhost and the driver: the simulator's reference
// programs run to their final loop agree with ucsim's s51, and the example token program
// stops at a breakpoint at its main and answers its caller through the card OS.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "program_image.h"
#include "s51_reference.h"
#include "session_runner.h"
#include "vfs/kv520_vfs.h"

namespace {

using benchhost_test::SessionFolder;

// Reads the whole file as bytes; a file that cannot be opened yields an empty vector, which the
// size check below then catches.
std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The value of a register in the `regs` lines of a transcript (the last one shown).
uint32_t Shown(const std::string& output, const std::string& name) {
  // The space or colon before the name keeps a longer name that ends in it from matching; the name
  // is a regex fragment, so callers escape characters such as `$`.
  const std::regex pattern("[ :]" + name + "=0x([0-9a-f]+)");
  // No 8-bit register or 16-bit PC or DPTR can hold this value, so a register never shown fails
  // its comparison.
  uint32_t value = 0xFFFFFFFF;
  // Each later match overwrites the value, so the last `regs` line of the transcript wins.
  for (auto it = std::sregex_iterator(output.begin(), output.end(), pattern); it != std::sregex_iterator(); ++it) {
    value = static_cast<uint32_t>(std::stoul((*it)[1].str(), nullptr, 16));
  }
  return value;
}

// The parameter is a reference program's base name, completed to its .map and .ihx files.
class ReferenceProgram : public ::testing::TestWithParam<std::string> {};

TEST_P(ReferenceProgram, StopsAtItsFinalLoopInTheSameStateAsS51) {
  const std::string base = std::string(KV_SIM51_PROGRAM_DIR) + "/" + GetParam();
  const auto done = sim51test::MapSymbol(base + ".map", "kv_done");
  const auto stackStart = sim51test::MapSymbol(base + ".map", "__start__stack");
  ASSERT_TRUE(done && stackStart);

  SessionFolder folder;
  // The script runs the program to the breakpoint at kv_done, shows the registers, then saves all
  // 256 bytes of internal data and all 64 KB of external data for comparison.
  const std::string script = "load " + base + ".ihx\nreset\nbp " + std::to_string(*done) + "\ngo\nregs\n" +
                             "save data 0 256 " + folder.PathOf("data.bin") + "\nsave xdata 0 65536 " +
                             folder.PathOf("xdata.bin") + "\n";
  const auto session = folder.Run(script);
  ASSERT_EQ(session.status, 0) << session.output;

  const sim51test::S51State ref = sim51test::RunS51(KV_S51_PATH, base + ".ihx", *done);
  ASSERT_EQ(ref.error, "");
  // The reference's SFR bytes begin at address 0x80, so this pointer is indexed by SFR address:
  // sfr[0xE0] is ACC, which is ref.sfr[0x60].
  const uint8_t* sfr = ref.sfr.data() - 0x80;
  for (int n = 0; n < 8; ++n) EXPECT_EQ(Shown(session.output, std::string("r").append(std::to_string(n))), ref.iram[n]) << "R" << n;
  EXPECT_EQ(Shown(session.output, "a"), sfr[0xE0]);
  EXPECT_EQ(Shown(session.output, "b"), sfr[0xF0]);
  // Bit 0 of the PSW, the 8051 parity flag, is left out of the comparison.
  EXPECT_EQ(Shown(session.output, "psw") & 0xFE, sfr[0xD0] & 0xFEu);
  // DPTR is DPH (0x83) as the high byte and DPL (0x82) as the low byte, e.g. 0x12 and 0x34 give
  // 0x1234.
  EXPECT_EQ(Shown(session.output, "dptr"), static_cast<uint32_t>(sfr[0x83] << 8 | sfr[0x82]));
  EXPECT_EQ(Shown(session.output, "PC  \\$"), *done);

  // Internal data below the reference's stack (ours is not in internal RAM), and all of
  // external data.
  const std::vector<uint8_t> data = FileBytes(folder.PathOf("data.bin"));
  ASSERT_EQ(data.size(), 256u);
  // Only the bytes below the reference's stack start are compared.
  EXPECT_TRUE(std::equal(data.begin(), data.begin() + *stackStart, ref.iram.begin()));
  EXPECT_EQ(FileBytes(folder.PathOf("xdata.bin")), ref.xram);
}

// Each test is named after its program.
INSTANTIATE_TEST_SUITE_P(Benchhost, ReferenceProgram,
                         ::testing::Values("arithmetic", "math32", "bits", "tables", "switches", "recursion", "bcd"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(TokenProgram, StopsAtItsMainAndAnswersItsCallerOnTheVirtualCard) {
  const std::string base = std::string(KV_HELLO_TOKEN_DIR) + "/hello_token";
  const auto mainAddress = sim51test::MapSymbol(base + ".map", "_main");
  ASSERT_TRUE(mainAddress);
  // Holds "0x", four hex digits and the terminating NUL.
  char address[8];
  std::snprintf(address, sizeof address, "0x%04X", *mainAddress);

  SessionFolder folder;
  // The input answer is given before the program asks for it; the first go stops at main, and the
  // second, with the breakpoint cleared, runs to the end.
  const std::string script = std::string("answer input ok 0x41 0x42\nload ") + base + ".ihx\nreset\nbp " + address +
                             "\ngo\nbp clear " + address + "\ngo\n";
  const auto first = folder.Run(script);
  ASSERT_EQ(first.status, 0) << first.output;
  EXPECT_NE(first.output.find("dialog: input data (256 bytes offered): OK, 2 bytes: 41 42\n"), std::string::npos);
  EXPECT_NE(first.output.find(std::string("> go\ngo -> 0, PC ") + address + "\n"), std::string::npos)
      << first.output;
  EXPECT_NE(first.output.find("text: \"Hello from the KV520, run 1: AB\"\ngo -> 0, PC "), std::string::npos)
      << first.output;
  EXPECT_NE(first.output.find("posted: stop debugging (5)\n"), std::string::npos) << first.output;
  EXPECT_EQ(first.output.find("output: "), std::string::npos) << first.output;

  // _exit saved the card: the counter file holds 1, and the next session counts on.
  KV520::CKV520Vfs saved;
  ASSERT_EQ(saved.Load(folder.CardPath().c_str()), KV520::VFS_OK);
  const KV520::CFileHeader* counter = saved.FindFile(0x0C01);
  ASSERT_NE(counter, nullptr);
  ASSERT_EQ(counter->GetSize(), 4u);
  // The counter is four bytes with the most significant first, so 0,0,0,1 is 1.
  EXPECT_EQ(std::vector<uint8_t>(counter->GetData(), counter->GetData() + 4), (std::vector<uint8_t>{0, 0, 0, 1}));

  // The same folder keeps the saved card, so this run counts 2 and echoes 0x43 as "C".
  const auto second = folder.Run(std::string("answer input ok 0x43\nload ") + base + ".ihx\nreset\ngo\n");
  EXPECT_NE(second.output.find("text: \"Hello from the KV520, run 2: C\""), std::string::npos) << second.output;
}

}  // namespace
