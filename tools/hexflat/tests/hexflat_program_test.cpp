// The hexflat program end to end: tiny HEX files in, the bytes of the flat file, the
// console text and the exit status out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "program_runner.h"

namespace {

using kv::hexflat::testing::ProgramResult;
using kv::hexflat::testing::ReadFileBytes;
using kv::hexflat::testing::RunProgram;
using kv::hexflat::testing::TempDir;
using kv::hexflat::testing::WriteFileBytes;
namespace fs = std::filesystem;

const char* const kUsage = "use hexflat test.hex test.bin ";

// Bytes first, first + 1, ... (wrapping), count of them.
std::string Ramp(uint8_t first, std::size_t count) {
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i) bytes.push_back(static_cast<char>(first + i));
  return bytes;
}

// One record line with its checksum, upper-case digits and CRLF.
std::string Rec(uint16_t address, const std::string& data, uint8_t type = 0x00) {
  static const char digits[] = "0123456789ABCDEF";
  std::string fields;
  fields.push_back(static_cast<char>(data.size()));
  fields.push_back(static_cast<char>(address >> 8));
  fields.push_back(static_cast<char>(address & 0xFF));
  fields.push_back(static_cast<char>(type));
  fields += data;
  uint8_t sum = 0;
  for (char c : fields) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
  fields.push_back(static_cast<char>(-sum));
  std::string line = ":";
  for (char c : fields) {
    line.push_back(digits[static_cast<uint8_t>(c) >> 4]);
    line.push_back(digits[static_cast<uint8_t>(c) & 0xF]);
  }
  return line + "\r\n";
}

const std::string kEof = ":00000001FF\r\n";

// A flat file of `size` bytes, 0x00 except where the given pieces are placed.
std::string Image(std::size_t size, std::initializer_list<std::pair<std::size_t, std::string>> pieces) {
  std::string image(size, '\0');
  for (const auto& [address, bytes] : pieces) image.replace(address, bytes.size(), bytes);
  return image;
}

std::string SuccessText(std::size_t size) {
  return "hexflat: Success write " + std::to_string(size) + " bytes";
}

std::string FailureText(const std::string& output) {
  return "hexflat error! Can't write code to file: " + output;
}

std::string Hexflat() { return HEXFLAT_PROGRAM; }

// The names in a folder, sorted (a temporary file left behind would show here).
std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(HexflatProgram, ConvertsRecordsToTheFlatFile) {
  const std::string longJunk(70000, 'Z');
  const std::string data32 = Ramp(0x40, 32);
  struct Case {
    const char* name;
    std::string input;
    std::string output;  // the whole flat file; empty for the failure text
  };
  const Case cases[] = {
      {"one record of 16 bytes", Rec(0x0000, Ramp(1, 16)) + kEof, Ramp(1, 16)},
      {"gaps are 0x00", Rec(0x0000, Ramp(1, 16)) + Rec(0x0100, Ramp(0x80, 16)) + kEof,
       Image(272, {{0, Ramp(1, 16)}, {0x100, Ramp(0x80, 16)}})},
      {"highest start address sets the size",
       Rec(0x0010, "\xEE\xEE\xEE\xEE") + Rec(0x0000, data32) + kEof, data32.substr(0, 20)},
      {"last of equal start addresses sets the size",
       Rec(0x0020, Ramp(0xA0, 8)) + Rec(0x0020, Ramp(0xB0, 4)) + kEof,
       Image(0x24, {{0x20, Ramp(0xB0, 4)}})},
      {"only the end record", kEof, ""},
      {"no colon at all", "0100000055AA\r\n", ""},
      {"last record without an end record is kept",
       Rec(0x0000, Ramp(1, 16)) + ":04001000AABBCCDDE2\r\n", Ramp(1, 16) + "\xAA\xBB\xCC\xDD"},
      {"last record without a line end is kept", Rec(0x0000, "\x11\x22") + ":02000200AABB",
       "\x11\x22\xAA\xBB"},
      {"end record in lower case after data", Rec(0x0000, "\x11\x22") + ":00000001ff",
       "\x11\x22"},
      {"text between records is ignored",
       Rec(0x0000, "\x11\x22") + "\r\n\r\n; comment\r\n" + Rec(0x0002, "\x33\x44") + "\n" + kEof,
       "\x11\x22\x33\x44"},
      {"lower-case digits and LF line ends", ":0400000001ab02cd7f\n:00000001ff\n",
       "\x01\xAB\x02\xCD"},
      {"checksum is not checked", ":0200000012340000\r\n" + kEof, "\x12\x34"},
      {"extended address record is data at 0x0000",
       Rec(0x0000, std::string("\x00\x01", 2), 0x04) + Rec(0x0004, "\x55\x66") + kEof,
       Image(6, {{0, std::string("\x00\x01", 2)}, {4, "\x55\x66"}})},
      {"missing data pairs read as 0x00", ":08000000AABB\r\n" + kEof, Image(8, {{0, "\xAA\xBB"}})},
      {"data past 0xFFFF is dropped", Rec(0xFFF0, Ramp(1, 0x20)) + kEof,
       Image(0x10000, {{0xFFF0, Ramp(1, 16)}})},
      {"255 bytes at 0xFFFF keep one", Rec(0xFFFF, Ramp(7, 255)) + kEof,
       Image(0x10000, {{0xFFFF, Ramp(7, 1)}})},
      {"record of 70,000 characters is cut",
       std::string(":").append(Rec(0x0000, Ramp(1, 16)).substr(1, 40)) + longJunk + "\r\n" + Rec(0x0010, "\x99") + kEof,
       Image(17, {{0, Ramp(1, 16)}, {16, "\x99"}})},
      {"record of 70,000 hexadecimal digits", ":FF000000" + std::string(70000, 'C') + "\r\n" + kEof,
       std::string(255, '\xCC')},
  };
  const std::string older(70000, '\xEE');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFileBytes(dir / "in.hex", c.input);
    // An older, longer output is replaced by a new image and kept byte for byte when
    // there is nothing to write.
    WriteFileBytes(dir / "out.bin", older);
    std::string out = (dir / "out.bin").string();
    ProgramResult result = RunProgram({Hexflat(), (dir / "in.hex").string(), out}, dir);
    bool succeeds = !c.output.empty();
    EXPECT_EQ(result.out, succeeds ? SuccessText(c.output.size()) : FailureText(out));
    EXPECT_EQ(result.exitStatus, succeeds ? 0 : 1) << result.err;
    EXPECT_EQ(ReadFileBytes(out), succeeds ? c.output : older);
    EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"in.hex", "out.bin"}));
  }
}

TEST(HexflatProgram, AFailedConversionLeavesNoOutputWhereThereWasNone) {
  TempDir dir;
  WriteFileBytes(dir / "in.hex", kEof);
  const std::string out = (dir / "out.bin").string();
  ProgramResult result = RunProgram({Hexflat(), (dir / "in.hex").string(), out}, dir);
  EXPECT_EQ(result.out, FailureText(out));
  EXPECT_EQ(result.exitStatus, 1) << result.err;
  EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"in.hex"});
}

// A good conversion, then a failing one into the same output: the first output stays.
TEST(HexflatProgram, AFailingConversionKeepsTheEarlierOutput) {
  TempDir dir;
  const std::string out = (dir / "prog.bin").string();
  WriteFileBytes(dir / "good.hex", Rec(0x0000, "\x11\x22\x33\x44") + kEof);
  ProgramResult good = RunProgram({Hexflat(), (dir / "good.hex").string(), out}, dir);
  ASSERT_EQ(good.out, SuccessText(4));
  ASSERT_EQ(ReadFileBytes(out), "\x11\x22\x33\x44");

  struct Case {
    const char* name;
    std::string input;
  };
  const Case cases[] = {
      {"empty input", ""},
      {"only the end record", kEof},
      {"no colon at all", "garbage without records\r\n"},
      {"records of nothing at address 0", ":00000000\r\n:00000000\r\n" + kEof},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(dir / "bad.hex", c.input);
    ProgramResult result = RunProgram({Hexflat(), (dir / "bad.hex").string(), out}, dir);
    EXPECT_EQ(result.out, FailureText(out));
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    EXPECT_EQ(ReadFileBytes(out), "\x11\x22\x33\x44");
    EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"bad.hex", "good.hex", "prog.bin"}));
  }
}

TEST(HexflatProgram, BadCommandLinesPrintUsageAndWriteNothing) {
  TempDir dir;
  const std::string in = (dir / "in.hex").string();
  const std::string out = (dir / "out.bin").string();
  WriteFileBytes(in, Rec(0x0000, Ramp(1, 16)) + kEof);
  fs::create_directory(dir / "folder");
  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"no argument", {}},
      {"one argument", {in}},
      {"three arguments", {in, out, out + "2"}},
      {"input missing", {(dir / "missing.hex").string(), out}},
      {"input is a folder", {(dir / "folder").string(), out}},
      {"output folder missing", {in, (dir / "no-such-folder" / "out.bin").string()}},
      {"output is a folder", {in, (dir / "folder").string()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> argv = {Hexflat()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ProgramResult result = RunProgram(argv, dir);
    EXPECT_EQ(result.out, kUsage);
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(out + "2"));
  }
}

// A disk that fills while the image is written (here: a file-size limit of 4,096 bytes on
// the program) gives the failure text; the earlier output keeps its bytes and no partial
// file is left.
TEST(HexflatProgram, AFullDiskKeepsTheEarlierOutputAndLeavesNothingPartial) {
  TempDir dir;
  std::string input;
  for (std::size_t address = 0; address < 0x10000; address += 16) {
    input += Rec(static_cast<uint16_t>(address), Ramp(static_cast<uint8_t>(address), 16));
  }
  WriteFileBytes(dir / "in.hex", input + kEof);
  const std::string out = (dir / "out.bin").string();
  WriteFileBytes(out, "\x01\x02\x03\x04");
  // The shell ignores the signal of an exceeded limit, so the write itself fails.
  ProgramResult result = RunProgram(
      {"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 8; exec \"$0\" \"$@\"", Hexflat(), (dir / "in.hex").string(), out},
      dir);
  EXPECT_EQ(result.out, FailureText(out));
  EXPECT_EQ(result.exitStatus, 1) << result.err;
  EXPECT_EQ(ReadFileBytes(out), "\x01\x02\x03\x04");
  EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"in.hex", "out.bin"}));
}

// An output that cannot be replaced by a new file is not written at all: the usage text,
// as for an output that cannot be created. A device such as /dev/full is no file to replace.
TEST(HexflatProgram, ADeviceAsTheOutputIsNotWritten) {
  TempDir dir;
  WriteFileBytes(dir / "in.hex", Rec(0x0000, Ramp(1, 16)) + kEof);
  ProgramResult result = RunProgram({Hexflat(), (dir / "in.hex").string(), "/dev/full"}, dir);
  EXPECT_EQ(result.out, kUsage);
  EXPECT_EQ(result.exitStatus, 1) << result.err;
  EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"in.hex"});
}

// No new file can be made in a read-only folder: the file there keeps its bytes.
TEST(HexflatProgram, AnOutputInAReadOnlyFolderIsNotWritten) {
  if (::geteuid() == 0) GTEST_SKIP() << "a read-only folder does not stop the superuser";
  TempDir dir;
  WriteFileBytes(dir / "in.hex", Rec(0x0000, Ramp(1, 16)) + kEof);
  fs::create_directory(dir / "locked");
  const std::string out = (dir / "locked" / "out.bin").string();
  WriteFileBytes(out, "\x01\x02\x03\x04");
  fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  ProgramResult result = RunProgram({Hexflat(), (dir / "in.hex").string(), out}, dir);
  fs::permissions(dir / "locked", fs::perms::owner_all);
  EXPECT_EQ(result.out, kUsage);
  EXPECT_EQ(result.exitStatus, 1) << result.err;
  EXPECT_EQ(ReadFileBytes(out), "\x01\x02\x03\x04");
  EXPECT_EQ(FilesIn(dir / "locked"), std::vector<std::string>{"out.bin"});
}

}  // namespace
