// Processor identification from recorded CPUID leaves, the speed measurement on
// scripted counters, and the processor lines.
#include <cstring>
#include <gtest/gtest.h>

#include "fixture_tree.h"
#include "scripted_clocks.h"
#include "sysprobe/cpu_info.h"

namespace kv::sysprobe {
namespace {

using testing::ScriptedClocks;

// Copies the first four bytes of text into a word in host byte order. On a little-endian machine
// the first character becomes the low byte, which is how CPUID returns the vendor name.
uint32_t Word(const char* text) {
  uint32_t word = 0;
  std::memcpy(&word, text, 4);
  return word;
}

// Describes one processor to record. The defaults leave out every extended leaf.
struct Processor {
  const char* vendor;            // 12 characters
  uint32_t signature;            // EAX of leaf 1
  uint32_t highestExtended = 0;  // EAX of leaf 0x80000000; 0 for none
  const char* brand = nullptr;   // 48 characters at most
  bool multiprocessorBit = false;
};

// Builds the leaves CPUID would answer for p. A leaf not put in the map is one the processor
// lacks.
RecordedCpuid Record(const Processor& p) {
  std::map<uint32_t, CpuidRegisters> leaves;
  // Leaf 0 reports 1 as the highest standard leaf. The vendor name's middle four characters go in
  // the fourth register and its last four in the third, matching how CPUID splits the name across
  // EBX, EDX and ECX.
  leaves[0] = {1, Word(p.vendor), Word(p.vendor + 8), Word(p.vendor + 4)};
  leaves[1] = {p.signature, 0, 0, 0};
  // Extended leaves are recorded only when a highest extended leaf is given. Without one, neither
  // 0x80000001 nor the brand leaves answer.
  if (p.highestExtended != 0) {
    leaves[0x80000000] = {p.highestExtended, 0, 0, 0};
    // Bit 19 of the fourth register of leaf 0x80000001 carries the multiprocessor flag.
    leaves[0x80000001] = {0, 0, 0, p.multiprocessorBit ? 1u << 19 : 0u};
    // The brand is zero-padded to 48 bytes and split into three 16-byte leaves, 0x80000002 to
    // 0x80000004, with four registers each. A shorter brand therefore ends in zero bytes.
    char brand[48] = {};
    if (p.brand) std::memcpy(brand, p.brand, std::strlen(p.brand));
    for (uint32_t i = 0; i < 3; ++i) {
      uint32_t r[4];
      std::memcpy(r, brand + 16 * i, 16);
      leaves[0x80000002 + i] = {r[0], r[1], r[2], r[3]};
    }
  }
  return RecordedCpuid(leaves);
}

// Packs the fields as leaf 1 EAX lays them out: stepping in bits 0-3, model in bits 4-7, family in
// bits 8-11 and extended family in bits 20-27. For example, Signature(6, 15, 2) is 0x6F2 and
// Signature(15, 1, 0, 8) is 0x800F10. The extended model bits 16-19 stay zero.
uint32_t Signature(uint32_t family, uint32_t model, uint32_t stepping, uint32_t extendedFamily = 0) {
  return extendedFamily << 20 | family << 8 | model << 4 | stepping;
}

TEST(CCpuInfo, NamesProcessorsByBrandStringOrNameTable) {
  struct Case {
    Processor processor;
    const char* name;
  };
  const Case cases[] = {
      // Intel below family 15 never reads the brand string, even when it has one.
      {{"GenuineIntel", Signature(6, 15, 2), 0x80000008, "Intel(R) Core(TM)2 CPU"}, "Unknown P6 family"},
      {{"GenuineIntel", Signature(6, 8, 3)}, "Pentium(R) III (0.18 ) With 256 KB On-Die L2 Cache "},
      {{"GenuineIntel", Signature(6, 3, 3)}, "Pentium(R)(II (0.28)"},
      {{"GenuineIntel", Signature(5, 7, 0)}, "P54C"},
      // Intel family 15: the brand string without its leading blanks.
      {{"GenuineIntel", Signature(15, 2, 9), 0x80000004, "              Intel(R) Pentium(R) 4 CPU 2.80GHz"},
       "Intel(R) Pentium(R) 4 CPU 2.80GHz"},
      {{"GenuineIntel", Signature(15, 1, 0), 0x80000001}, "Pentium(R) IV (0.18 )"},
      {{"GenuineIntel", Signature(15, 0, 0, 1)}, "Intel McKinley (IA-64)"},
      {{"GenuineIntel", Signature(15, 0, 0, 6)}, "Unknown Pentium 4 family"},
      // AMD keeps leading blanks; the multiprocessor bit picks the Thoroughbred text.
      {{"AuthenticAMD", Signature(15, 1, 0, 8), 0x80000008, "  AMD EPYC 7763 64-Core Processor"},
       "  AMD EPYC 7763 64-Core Processor"},
      {{"AuthenticAMD", Signature(6, 8, 0), 0x80000001, nullptr, true}, "Athlon(TM) MP (Thoroughbred core)"},
      {{"AuthenticAMD", Signature(6, 8, 0), 0x80000001, nullptr, false}, "Athlon(TM) XP (Thoroughbred core)"},
      // AMD family 5 below model 6 is refused the extended leaves it reports.
      {{"AuthenticAMD", Signature(5, 3, 0), 0x80000004, "AMD-K5"}, "5k86 (PR200)"},
      {{"AMD ISBETTER", Signature(4, 14, 0)}, "5x86"},
      {{"CyrixInstead", Signature(6, 7, 0)}, "WinChip C5B\\C5C Core"},
      {{"CyrixInstead", Signature(6, 9, 0)}, "Unknown 6x86MX\\Cyrix III family"},
      {{"Geode By NSC", Signature(5, 4, 0)}, "Cx486SLC \\ DLC \\ Cx486S A-Step"},
      {{"CentaurHauls", Signature(6, 6, 0)}, "VIA Cyrix III - Samuel"},
      {{"TransmetaCPU", Signature(5, 4, 0)}, "Crusoe TM3x00 and TM5x00"},
      {{"GenuineTMx86", Signature(6, 0, 0)}, "Unknown Transmeta family"},
      {{"UMC UMC UMC ", Signature(4, 2, 0)}, "U5S"},
      {{"RiseRiseRise", Signature(5, 2, 0)}, "mP6 (0.18 )"},
      {{"NexGenDriven", Signature(5, 0, 0)}, "Nx586 or Nx586FPU"},
      // A vendor outside the table (a virtual processor): code 9.
      {{"KVMKVMKVMKVM", Signature(6, 1, 1), 0x80000004, "QEMU Virtual CPU version 2.5+"}, "QEMU Virtual CPU version 2.5+"},
      {{"KVMKVMKVMKVM", Signature(6, 1, 1)}, "Unknown family"},
  };
  // Each case checks that the vendor name reads back unchanged before it checks the name. A
  // failure prints the vendor and the signature in hex.
  for (const Case& c : cases) {
    const RecordedCpuid cpuid = Record(c.processor);
    const CCpuInfo info(cpuid);
    EXPECT_EQ(info.GetVendorString(), c.processor.vendor);
    EXPECT_EQ(info.GetName(), c.name) << c.processor.vendor << " " << std::hex << c.processor.signature;
  }
}

TEST(CCpuInfo, SplitsTheSignatureWithoutAddingExtendedFields) {
  // The "| 0x30000" sets extended model 3 on top of family 15, model 1, stepping 2 and extended
  // family 8. The family and model texts still show only the base fields, and the extended family
  // is reported on its own.
  const RecordedCpuid cpuid = Record({"AuthenticAMD", Signature(15, 1, 2, 8) | 0x30000});
  const CCpuInfo info(cpuid);
  EXPECT_EQ(info.VendorCode(), kVendorAmd);
  EXPECT_EQ(info.GetFamilyText(), "15");
  EXPECT_EQ(info.GetModelText(), "1");
  EXPECT_EQ(info.GetSteppingText(), "2");
  EXPECT_EQ(info.ExtendedFamily(), 8u);
}

TEST(CCpuInfo, WithoutTheIdentificationInstructionNamesAnUnknownProcessor) {
  // An empty leaf map is a processor that answers no CPUID leaf at all.
  const RecordedCpuid none({});
  const CCpuInfo info(none);
  EXPECT_EQ(info.GetVendorString(), "");
  EXPECT_EQ(info.VendorCode(), kVendorUnknown);
  EXPECT_EQ(info.GetName(), "Unknown family");
  EXPECT_EQ(info.GetFamilyText(), "0");
}

TEST(CCpuInfo, ThisMachinesProcessorGetsAName) {
  // The processor is identified before the skip check, so the constructor runs even where CPUID is
  // absent. Only the assertions are skipped.
  const LiveCpuid live;
  const CCpuInfo info(live);
  if (!live.Execute(0)) GTEST_SKIP() << "no CPUID on this processor";
  EXPECT_EQ(info.GetVendorString().size(), 12u);
  EXPECT_FALSE(info.GetName().empty());
}

TEST(MeasureCpuMhz, SubtractsTheWaitsOverheadFromFiftyMilliseconds) {
  ScriptedClocks clocks;
  // The wait reads the counter 51 times (51 ms pass), its overhead twice (2 ms):
  // (51 - 2) ms * 3 GHz / 50 ms = 2940 MHz.
  EXPECT_EQ(CountTscTicks(clocks, WaitMilliseconds), 51'000 * 3000);
  EXPECT_EQ(CountTscTicks(clocks, WaitOverhead), 2'000 * 3000);
  EXPECT_EQ(MeasureCpuMhz(clocks), 2940);
}

TEST(MeasureCpuMhz, AnUnreadableCounterGivesZero) {
  ScriptedClocks clocks;
  // An unreadable time-stamp counter makes the tick count -1 and the speed 0, never a negative
  // figure.
  clocks.tscReadable = false;
  EXPECT_EQ(CountTscTicks(clocks, WaitMilliseconds), -1);
  EXPECT_EQ(MeasureCpuMhz(clocks), 0);
  // A fresh clock is used so that only the missing frequency differs from a working one.
  ScriptedClocks noFrequency;
  noFrequency.hasFrequency = false;
  EXPECT_EQ(MeasureCpuMhz(noFrequency), 0);
}

TEST(GetCpuReport, WritesTheProcessorLines) {
  // Family 6 model 15 has no brand leaves here, so its name comes from the table. The speed uses
  // the same scripted clocks as above, which is why it is 2940 MHz.
  const RecordedCpuid cpuid = Record({"GenuineIntel", Signature(6, 15, 11)});
  ScriptedClocks clocks;
  // 4096 prints as 0x1000 in lowercase hex in both the page-size and granularity lines, and the
  // address lines use the same form.
  const ProcessorFacts facts{8, 4096, 4096, 0x10000, 0x7FFFFFFFEFFF};
  // The output starts as "old text" to show that the report replaces it rather than appending to
  // it.
  std::string out = "old text";
  GetCpuReport(out, cpuid, clocks, facts);
  EXPECT_EQ(out,
            "CPU类型:\t\tGenuineIntel Unknown P6 family Family 6 Model 15 Step 11 CPU SPEED:2940MHz\r\n"
            "CPU数量:\t\t8\r\n"
            "页面大小:\t0x1000\r\n"
            "虚存分配粒度:\t0x1000\r\n"
            "最小程序地址:\t0x10000\r\n"
            "最大程序地址:\t0x7fffffffefff\r\n");
}

// The fixture's online list covers processors 0-3 and 6-7, four plus two. A root without the file
// counts none instead of failing.
TEST(ReadProcessorFacts, CountsTheOnlineProcessorsOfTheTree) {
  const ProcessorFacts facts = ReadProcessorFacts(SYSPROBE_FIXTURES "/workstation");
  EXPECT_EQ(facts.processorCount, 6u);  // 0-3,6-7
  EXPECT_EQ(facts.minimumAddress, 0x10000u);
  EXPECT_GT(facts.pageSize, 0u);
  EXPECT_EQ(ReadProcessorFacts("/nonexistent-root").processorCount, 0u);
}

// Every processor of the list is counted, however large its numbers; a list that is
// malformed, or names more processors than a count holds, counts none rather than a wrapped
// number.
TEST(ReadProcessorFacts, CountsAnyListWithoutWrappingAndRefusesWhatACountCannotHold) {
  // Works on a copy because the online list is rewritten for every case.
  const testing::FixtureCopy tree("workstation");
  // 4294967295 is the largest 32-bit number, and as a single processor it counts 1. The range 0 to
  // 4294967294 is exactly 4294967295 processors, the most a count holds. The range 0 to 4294967295
  // would be 2^32 and counts 0, as do lists whose sum passes the limit only once a further range
  // is added.
  const struct {
    const char* list;
    uint32_t count;
  } cases[] = {
      {"0\n", 1},
      {"0-3,8,10-11\n", 7},
      {"4294967295\n", 1},
      {"0-4294967294\n", 4294967295u},
      {"0-4294967295\n", 0},
      {"0-2147483647,2147483648-4294967295\n", 0},
      {"0-4294967295,7\n", 0},  // not 1
      {"0-4294967294,0-1\n", 0},
      {"0-4294967296\n", 0},
      {"3-1\n", 0},
      {"0-3,,5\n", 0},
      {"-3\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    // Each case overwrites the same file before reading the tree again, and SCOPED_TRACE names the
    // list in any failure.
    tree.Write("sys/devices/system/cpu/online", c.list);
    EXPECT_EQ(ReadProcessorFacts(tree.Root()).processorCount, c.count);
  }
}

}  // namespace
}  // namespace kv::sysprobe
