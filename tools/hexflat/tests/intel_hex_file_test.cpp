// Intel-HEX files read strictly: chunks of consecutive data, and a clear error for every
// malformed record.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "hexflat/intel_hex_file.h"
#include "platform/testing/temp_dir.h"

namespace {

using kv::hexflat::ReadIntelHexFile;

// Tests for ReadIntelHexFile that write Intel-HEX text to a scratch file and check the chunks or
// error it returns. Write puts the text in program.ihx in the given folder and returns its path;
// each call truncates the same file, so one folder serves a whole loop of cases. The first test
// needs records whose data follow each other to merge into one chunk, a gap to start a new one,
// and a CRLF line to be read like an LF line. The second test checks that each malformed input
// gives an error naming its reason, and that a missing file and a FIFO are refused with exact
// messages.
std::string Write(const kv::platform::testing::TempDir& dir, const std::string& text) {
  const std::string path = (dir.Path() / "program.ihx").string();
  std::ofstream(path) << text;
  return path;
}

// The records at 0 (3 bytes) and at 3 (2 bytes) touch, so they merge into one 5-byte chunk at 0;
// the byte at 0x1000 follows a gap and forms a second chunk.
TEST(IntelHex, AdjacentRecordsFormOneChunk) {
  kv::platform::testing::TempDir dir;
  const auto file = ReadIntelHexFile(Write(dir,
                                       ":03000000020003F8\r\n"
                                       ":0200030074FF88\n"
                                       ":01100000A54A\n"
                                       ":00000001FF\n"));
  // An empty error string means success; ASSERT stops here so the chunk checks never index into an
  // empty vector.
  ASSERT_EQ(file.error, "");
  ASSERT_EQ(file.chunks.size(), 2u);
  EXPECT_EQ(file.chunks[0].address, 0u);
  EXPECT_EQ(file.chunks[0].bytes, (std::vector<uint8_t>{0x02, 0x00, 0x03, 0x74, 0xFF}));
  EXPECT_EQ(file.chunks[1].address, 0x1000u);
  EXPECT_EQ(file.chunks[1].bytes, (std::vector<uint8_t>{0xA5}));
}

// Each case is run through the same Write and ReadIntelHexFile path, one malformed record or
// missing end record per case.
TEST(IntelHex, MalformedFilesAreRefusedWithTheirReason) {
  struct Case {
    const char* text;
    const char* reason;
  } cases[] = {
      {":03000000020003F9\n:00000001FF\n", "wrong checksum"},
      {":05000000020003F3\n:00000001FF\n", "wrong record length"},
      {"03000000020003F8\n", "not an Intel-HEX record"},
      {":0300000002G003F8\n", "bad hexadecimal digit"},
      {":02FFFF00AABB9B\n:00000001FF\n", "data beyond code memory"},
      {":020000040001F9\n:00000001FF\n", "unsupported record type"},
      {":03000000020003F8\n", "no end record"},
  };
  kv::platform::testing::TempDir dir;
  for (const Case& c : cases) {
    const auto file = ReadIntelHexFile(Write(dir, c.text));
    // The reason only has to appear somewhere in the error, so a message may carry more context;
    // on failure the input and the actual error are printed.
    EXPECT_NE(file.error.find(c.reason), std::string::npos) << c.text << " gave " << file.error;
  }
  const std::string none = (dir.Path() / "none.ihx").string();
  // The file is never created, so the message must end with the system's text for a missing file.
  EXPECT_EQ(ReadIntelHexFile(none).error, "cannot open " + none + ": No such file or directory");
  // A FIFO nobody writes is refused at once, never opened.
  const std::string fifo = (dir.Path() / "fifo.ihx").string();
  // Without the FIFO the next check would test nothing, so its creation is asserted.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(ReadIntelHexFile(fifo).error, "cannot open " + fifo + ": not a regular file");
}

}  // namespace
