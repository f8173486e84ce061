// Real 8051 programs built with SDCC: hexflat's file must be byte-identical to what
// srec_cat and objcopy make of the same Intel-HEX file, whatever its line ends and
// digit case.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "program_runner.h"

namespace {

using kv::hexflat::testing::ProgramResult;
using kv::hexflat::testing::ReadFileBytes;
using kv::hexflat::testing::RunProgram;
using kv::hexflat::testing::TempDir;
using kv::hexflat::testing::WriteFileBytes;
namespace fs = std::filesystem;

// Checks hexflat against two reference converters on real SDCC builds. For each program the test
// compiles it into a fresh TempDir, takes the linker's .ihx, repacks it with packihx, and derives
// CRLF and lower-case variants with WithCrlf and LowerCase. Each variant is written to in.hex and
// converted by srec_cat, by objcopy and by the program at HEXFLAT_PROGRAM. The two references must
// agree and reach minSize, and hexflat must exit with 0, report the reference size and write the
// same bytes. SCOPED_TRACE marks failures with the program and the variant.
std::string WithCrlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    // A carriage return goes before each newline, so "a\nb\n" becomes "a\r\nb\r\n".
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string LowerCase(std::string text) {
  // The cast to unsigned char keeps std::tolower defined for bytes above 127; the colons and line
  // ends pass through unchanged.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Runs a program that must succeed and returns its standard output.
std::string MustRun(const std::vector<std::string>& argv, const TempDir& dir) {
  ProgramResult result = RunProgram(argv, dir);
  // EXPECT rather than ASSERT: the failure is recorded with the program's standard error and the
  // output is still returned, so the later checks fail as well.
  EXPECT_EQ(result.exitStatus, 0) << argv[0] << ": " << result.err;
  return result.out;
}

struct Program {
  const char* source;
  std::vector<std::string> flags;
  // far_tables.c places data up to 0xFFFF, so its flat file must span 0x10000 bytes, the whole
  // address space.
  std::size_t minSize;  // the flat file reaches at least this far
};

TEST(HexflatReference, MatchesSrecCatAndObjcopyOnSdccPrograms) {
  const Program programs[] = {
      {"timer_counter.c", {"-mmcs51"}, 0x40},
      {"crc16_large.c", {"-mmcs51", "--model-large"}, 0x100},
      {"far_tables.c", {"-mmcs51"}, 0x10000},
  };
  for (const Program& program : programs) {
    SCOPED_TRACE(program.source);
    TempDir dir;
    std::vector<std::string> compile = {"sdcc"};
    compile.insert(compile.end(), program.flags.begin(), program.flags.end());
    compile.push_back("-o");
    // The trailing slash makes sdcc put its outputs in the temporary folder, where the .ihx is
    // looked for next.
    compile.push_back(dir.path().string() + "/");
    compile.push_back((fs::path(HEXFLAT_TEST_PROGRAMS) / program.source).string());
    MustRun(compile, dir);
    // sdcc names the Intel-HEX file after the source stem, for example timer_counter.ihx.
    fs::path ihx = dir / (fs::path(program.source).stem().string() + ".ihx");
    ASSERT_TRUE(fs::exists(ihx));
    const std::string linkerHex = ReadFileBytes(ihx);
    // packihx writes the packed file to standard output, which MustRun returns.
    const std::string packedHex = MustRun({"packihx", ihx.string()}, dir);

    const std::pair<const char*, std::string> variants[] = {
        {"linker output", linkerHex},
        {"packed", packedHex},
        {"CRLF", WithCrlf(packedHex)},
        {"lower case", LowerCase(linkerHex)},
        {"CRLF and lower case", LowerCase(WithCrlf(packedHex))},
    };
    for (const auto& [variant, text] : variants) {
      SCOPED_TRACE(variant);
      // The same file names are reused for every variant; WriteFileBytes truncates in.hex, and
      // each tool writes its output file again.
      const std::string hex = (dir / "in.hex").string();
      WriteFileBytes(hex, text);
      const std::string srecBin = (dir / "srec.bin").string();
      const std::string objcopyBin = (dir / "objcopy.bin").string();
      const std::string flatBin = (dir / "flat.bin").string();
      MustRun({"srec_cat", hex, "-Intel", "-o", srecBin, "-Binary"}, dir);
      MustRun({"objcopy", "-I", "ihex", "-O", "binary", hex, objcopyBin}, dir);
      // RunProgram instead of MustRun, so hexflat's exit status and message are checked below with
      // their own messages.
      ProgramResult result = RunProgram({HEXFLAT_PROGRAM, hex, flatBin}, dir);

      const std::string reference = ReadFileBytes(srecBin);
      // srec_cat's output is the reference; if it is shorter than minSize, the build did not place
      // the data as expected and the variant stops.
      ASSERT_GE(reference.size(), program.minSize);
      ASSERT_EQ(ReadFileBytes(objcopyBin), reference) << "the two references disagree";
      EXPECT_EQ(result.exitStatus, 0) << result.err;
      // The whole standard output is compared, so an extra newline or different wording fails.
      EXPECT_EQ(result.out, "hexflat: Success write " + std::to_string(reference.size()) + " bytes");
      // Compared with == inside EXPECT_TRUE, so a mismatch prints the message and not up to 64 KiB
      // of bytes.
      EXPECT_TRUE(ReadFileBytes(flatBin) == reference) << "hexflat differs from srec_cat";
    }
  }
}

}  // namespace
