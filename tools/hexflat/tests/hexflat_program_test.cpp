// The hexflat program end to end: tiny HEX files in, the bytes of the flat file, the
// console text and the exit status out.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/testing/other_users.h"
#include "platform/testing/planted_pipe.h"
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
    std::string output;  // the whole flat file; empty for the failure text and an empty file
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
    // An older, longer output is replaced as "wb" replaces it: by the new image, or by an
    // empty file when there is nothing to write.
    WriteFileBytes(dir / "out.bin", older);
    std::string out = (dir / "out.bin").string();
    ProgramResult result = RunProgram({Hexflat(), (dir / "in.hex").string(), out}, dir);
    bool succeeds = !c.output.empty();
    EXPECT_EQ(result.out, succeeds ? SuccessText(c.output.size()) : FailureText(out));
    EXPECT_EQ(result.exitStatus, succeeds ? 0 : 1) << result.err;
    EXPECT_EQ(ReadFileBytes(out), c.output);
    EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"in.hex", "out.bin"}));
  }
}

// Nothing to write (an input with only the end-of-file record, with no ':' at all, or
// with records of nothing): the failure text and an empty output file, made where there
// was none and replacing an earlier one, as the output is created "wb".
TEST(HexflatProgram, NothingToWriteLeavesAnEmptyOutput) {
  const struct {
    const char* name;
    std::string input;
  } cases[] = {
      {"empty input", ""},
      {"only the end record", kEof},
      {"no colon at all", "garbage without records\r\n"},
      {"records of nothing at address 0", ":00000000\r\n:00000000\r\n" + kEof},
  };
  for (const auto& c : cases) {
    for (const bool earlier : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (earlier ? ", over an earlier output" : ""));
      TempDir dir;
      WriteFileBytes(dir / "bad.hex", c.input);
      const std::string out = (dir / "prog.bin").string();
      if (earlier) WriteFileBytes(out, "\x11\x22\x33\x44");
      ProgramResult result = RunProgram({Hexflat(), (dir / "bad.hex").string(), out}, dir);
      EXPECT_EQ(result.out, FailureText(out));
      EXPECT_EQ(result.exitStatus, 1) << result.err;
      EXPECT_TRUE(fs::exists(out));
      EXPECT_EQ(ReadFileBytes(out), "");
      EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"bad.hex", "prog.bin"}));
    }
  }
}

// The input is read as it comes: a pipe that a build step writes serves as well as a file.
TEST(HexflatProgram, ReadsItsInputFromAPipe) {
  TempDir dir;
  const fs::path pipe = dir / "prog.hex";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::thread writer([&] {
    const int fd = ::open(pipe.c_str(), O_WRONLY | O_CLOEXEC);  // waits for the converter
    if (fd < 0) return;
    const std::string text = Rec(0x0000, Ramp(1, 16)) + kEof;
    (void)!::write(fd, text.data(), text.size());
    ::close(fd);
  });
  const std::string out = (dir / "prog.bin").string();
  ProgramResult result = RunProgram({Hexflat(), pipe.string(), out}, dir);
  // A converter that never opened the pipe leaves the writer waiting: a reader releases it.
  const int release = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  writer.join();
  if (release >= 0) ::close(release);
  EXPECT_EQ(result.out, SuccessText(16));
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(ReadFileBytes(out), Ramp(1, 16));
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

// The output as "wb" writes it where no temporary file can be used: a device, one of the
// program's own descriptors in a pipe, and a file the user may write in a folder the user
// may not. /dev/null takes the image, /dev/stdout gives it to the pipe ahead of the text,
// the file is rewritten in its place (keeping its owner), and /dev/full fails with the
// failure text; a FIFO nobody reads is not waited for (the usage text).
TEST(HexflatProgram, OutputsThatAreNoFileToReplaceAreWrittenDirectly) {
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string image = Rec(0x0000, Ramp(1, 16)) + kEof;
  WriteFileBytes(dir / "in.hex", image);
  ::chmod((dir / "in.hex").c_str(), 0644);
  const std::string in = (dir / "in.hex").string();

  // Run with standard output into a pipe, as `program` itself or as another user (who runs
  // a copy of the program that user can reach). A run still going after two minutes is killed.
  const auto piped = [&](std::vector<std::string> argv, std::optional<uid_t> user = {}) {
    ProgramResult result;
    std::optional<kv::platform::testing::ProgramForOthers> copy;
    if (user) argv[0] = copy.emplace(argv[0]).String();
    int out[2];
    if (::pipe(out) != 0) return result;
    const pid_t child = ::fork();
    if (child == 0) {
      ::alarm(kv::platform::testing::kChildBound.count());
      ::dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      if (user && (::setgroups(0, nullptr) != 0 || ::setresgid(*user, *user, *user) != 0 ||
                   ::setresuid(*user, *user, *user) != 0))
        ::_exit(126);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
    ::close(out[1]);
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(out[0], buffer, sizeof buffer)) > 0) result.out.append(buffer, static_cast<size_t>(got));
    ::close(out[0]);
    result.exitStatus = kv::platform::testing::WaitForChild(child);
    return result;
  };

  ProgramResult result = piped({Hexflat(), in, "/dev/null"});
  EXPECT_EQ(result.out, SuccessText(16));
  EXPECT_EQ(result.exitStatus, 0);

  result = piped({Hexflat(), in, "/dev/stdout"});
  EXPECT_EQ(result.out, Ramp(1, 16) + SuccessText(16));
  EXPECT_EQ(result.exitStatus, 0);

  result = piped({Hexflat(), in, "/dev/full"});
  EXPECT_EQ(result.out, FailureText("/dev/full"));
  EXPECT_EQ(result.exitStatus, 1);

  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  result = piped({Hexflat(), in, (dir / "fifo").string()});
  EXPECT_EQ(result.out, kUsage);
  EXPECT_EQ(result.exitStatus, 1);

  // A folder the user may not write in, holding a file the user may: as another user when
  // this is root (who may write in any folder), else the user's own folder made read-only.
  const fs::path locked = dir / "locked";
  fs::create_directory(locked);
  const std::string out = (locked / "out.bin").string();
  WriteFileBytes(out, "\x01\x02\x03\x04");
  const bool root = ::geteuid() == 0;
  if (root && !kv::platform::testing::IsRoot()) GTEST_SKIP() << kv::platform::testing::kRootNeeded;
  ASSERT_EQ(::chmod(out.c_str(), root ? 0666 : 0644), 0);
  ASSERT_EQ(::chmod(locked.c_str(), root ? 0755 : 0555), 0);
  result = piped({Hexflat(), in, out}, root ? std::optional<uid_t>(kv::platform::testing::kVictim) : std::nullopt);
  ::chmod(locked.c_str(), 0755);
  EXPECT_EQ(result.out, SuccessText(16));
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(ReadFileBytes(out), Ramp(1, 16));
  EXPECT_EQ(FilesIn(locked), std::vector<std::string>{"out.bin"});
  struct stat info {};
  ASSERT_EQ(::stat(out.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, ::geteuid()) << "rewritten in its place";
}

// In a sticky folder that everyone may write in, the colleague's links name a FIFO the
// colleague reads and the victim's own standard output (/proc/self/fd/1): hexflat run by
// the victim, with its output appended to its log, follows neither (the usage text, status
// 1), so the FIFO gets nothing and the log is not cut. Named itself, the colleague's FIFO
// is refused the same way; the victim's own FIFO there gets the image.
TEST(HexflatProgram, AnotherUsersLinkToAPipeOrADescriptorIsNotFollowed) {
  using kv::platform::testing::kVictim;
  if (!kv::platform::testing::IsRoot()) GTEST_SKIP() << kv::platform::testing::kRootNeeded;
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  WriteFileBytes(dir / "in.hex", Rec(0x0000, Ramp(1, 16)) + kEof);
  ASSERT_EQ(::chmod((dir / "in.hex").c_str(), 0644), 0);
  const fs::path sticky = dir / "tmp", log = dir / "victim.log";
  WriteFileBytes(log, "earlier lines\n");
  ASSERT_EQ(::chown(log.c_str(), kVictim, kVictim), 0);
  const kv::platform::testing::PlantedPipe planted(sticky, {{"out.bin", "FIFO"}, {"log.bin", "/proc/self/fd/1"}});
  const kv::platform::testing::ProgramForOthers hexflat(Hexflat());
  // hexflat as the victim, its standard output appended to the log; the exit status.
  const auto run = [&](const fs::path& output) {
    return kv::platform::testing::AsVictim([&] {
      const int out = ::open(log.c_str(), O_WRONLY | O_APPEND);
      if (out < 0 || ::dup2(out, STDOUT_FILENO) < 0) return 126;
      const std::string program = hexflat.String(), input = (dir / "in.hex").string(), target = output.string();
      char* const args[] = {const_cast<char*>(program.c_str()), const_cast<char*>(input.c_str()),
                            const_cast<char*>(target.c_str()), nullptr};
      const pid_t child = ::fork();
      if (child == 0) {
        ::execv(args[0], args);
        ::_exit(127);
      }
      return child < 0 ? 125 : kv::platform::testing::WaitForChild(child);
    });
  };

  EXPECT_EQ(run(sticky / "out.bin"), 1);
  EXPECT_EQ(planted.Drained(), "");
  EXPECT_EQ(run(sticky / "log.bin"), 1);
  EXPECT_EQ(run(planted.Theirs()), 1);
  EXPECT_EQ(planted.Drained(), "");
  EXPECT_EQ(ReadFileBytes(log), "earlier lines\n" + std::string(kUsage) + kUsage + kUsage);
  EXPECT_EQ(run(planted.Mine()), 0);
  EXPECT_EQ(planted.DrainedMine(), Ramp(1, 16));
}

}  // namespace
