// The flash steps called directly: a failed preparation leaves flash mode off, a chunk
// that would pass the program buffer is refused while the others are written, and a token
// list that cannot be read is reported.
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "benchcore/agdi.h"
#include "benchcore/driver_settings.h"
#include "cardos/debugger_vfs.h"
#include "platform/testing/hid_recording.h"
#include "platform/testing/temp_dir.h"
#include "recording_host.h"

namespace {

using agdi_test::RecordingHost;

class FlashSteps : public ::testing::Test {
 protected:
  void SetUp() override {
    KV520::CKV520Vfs image(0);
    ASSERT_EQ(image.CreateFolder(0x1000, 0x400), KV520::VFS_OK);
    ASSERT_EQ(image.Save(card.c_str()), KV520::VFS_OK);
    settings.VirtualCardPath = card;
    ASSERT_TRUE(benchcore::WriteSettings(settings));
    ASSERT_EQ(AG_Init(AG_INIT_INITIALISE, nullptr), 0u);
    host.lines.clear();
  }

  kv::platform::testing::TempDir dir{"benchcore-flash-"};
  std::string card = (dir.Path() / "card.kvfs").string();
  benchcore::DriverSettings settings;
  RecordingHost host;
};

TEST_F(FlashSteps, AFailedPreparationLeavesFlashModeOff) {
  enum class Image { Kept, Removed, Unnamed };  // after initialise: the file, or its path setting
  struct Case {
    const char* name;
    Image image;
    const char* folder;   // FilePath written after initialise
    const char* line;
  };
  const Case cases[] = {
      {"no image path", Image::Unnamed, "\\", "*** flash init error :The virtual device file is unavailable! \n"},
      {"image gone", Image::Removed, "\\", "*** flash init error :The virtual device file is unavailable ! \n"},
      {"folder missing", Image::Kept, "\\2000", "*** flash init error :The file path is unavailable ! \n"},
  };
  for (const Case& c : cases) {
    SetUp();
    if (c.image == Image::Removed) std::filesystem::remove(card);
    if (c.image == Image::Unnamed) settings.VirtualCardPath.clear();
    settings.FilePath = c.folder;
    ASSERT_TRUE(benchcore::WriteSettings(settings));
    EXPECT_EQ(AG_Init(AG_INIT_ITEM | AG_ITEM_FLASH_PREPARE, nullptr), 1u) << c.name;
    EXPECT_EQ(host.Text(AG_MSG_FLASH_TEXT), c.line) << c.name;

    // A card-OS call on a handle that is not open prints a line: an ordinary one.
    host.lines.clear();
    uint8_t code[] = {0x12, 0xFF, 0x00, 0x74, 0x05, 0x24, 0x00, 0x12, 0xFF, 0x23, 0x80, 0xFE};
    AgAddress where{};
    where.address = AG_SPACE_CODE;
    ASSERT_EQ(AG_MemAcc(AG_MEM_WRITE, code, &where, sizeof code), AG_MEM_OK);
    uint32_t pc = AG_SPACE_CODE;
    AG_RegAcc(AG_REG_WRITE, AG_REG_PC, &pc);
    AG_GoStep(AG_STEP, 5, nullptr);
    ASSERT_FALSE(host.lines.empty()) << c.name;
    EXPECT_EQ(host.Text(AG_MSG_FLASH_TEXT), "") << c.name;
    EXPECT_NE(host.Text(AG_MSG_OUTPUT_TEXT), "") << c.name;
  }
}

TEST_F(FlashSteps, AChunkPassingTheProgramBufferIsRefused) {
  const uint8_t head[4] = {1, 2, 3, 4};
  const uint8_t tail[2] = {5, 6};
  const uint8_t small[16] = {};  // never read: the chunk claims far more
  host.chunks = {{AG_SPACE_CODE | 0x0000, 4, head},
                 {0xFFFF0010, 655360 - 8, small},  // the upper 16 bits are cleared: 0x10 + count > 640 KB
                 {AG_SPACE_CODE | 0x0020, 2, tail}};
  ASSERT_EQ(AG_Init(AG_INIT_ITEM | AG_ITEM_FLASH_PREPARE, nullptr), 0u);
  EXPECT_EQ(AG_Init(AG_INIT_ITEM | AG_ITEM_FLASH_PROGRAM, nullptr), 0u);
  EXPECT_EQ(host.chunks[1].start, 0x0010u);
  const std::string text = host.Text(AG_MSG_FLASH_TEXT);
  EXPECT_NE(text.find("*** Error: the chunk at 0x0010 of 655352 bytes does not fit the program buffer\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Flash Write Done: 34 bytes programmed.\n"), std::string::npos) << text;

  KV520::CKV520Vfs saved;
  ASSERT_EQ(saved.Load(card.c_str()), KV520::VFS_OK);
  const KV520::CFileHeader* file = saved.FindFile(0x0001);
  ASSERT_NE(file, nullptr);
  std::vector<uint8_t> expected(34, 0);
  std::copy(head, head + 4, expected.begin());
  std::copy(tail, tail + 2, expected.begin() + 0x20);
  EXPECT_EQ(std::vector<uint8_t>(file->GetData(), file->GetData() + file->GetSize()), expected);
}

// The token list cannot be read (no HID backend lists its interfaces): the download into
// token 1 ends with the enumeration's failure line and its device code, after the program
// went into the image.
TEST_F(FlashSteps, AnEnumerationThatFailsIsReportedWithItsCode) {
  struct Unlistable : kv::platform::HidBackend {
    std::optional<std::vector<std::string>> ListInterfaces() override { return std::nullopt; }
    bool Claims(const std::string&) const override { return false; }
    kv::platform::HidOpenResult Open(const std::string&) override { return {}; }
  };
  kv::platform::testing::ScopedHidBackends backends({std::make_shared<Unlistable>()});
  settings.RealCard = 1;
  ASSERT_TRUE(benchcore::WriteSettings(settings));
  const uint8_t program[3] = {0x80, 0xFE, 0x00};
  host.chunks = {{AG_SPACE_CODE | 0x0000, 3, program}};
  ASSERT_EQ(AG_Init(AG_INIT_ITEM | AG_ITEM_FLASH_PREPARE, nullptr), 0u);
  host.lines.clear();
  EXPECT_EQ(AG_Init(AG_INIT_ITEM | AG_ITEM_FLASH_PROGRAM, nullptr), 0u);
  EXPECT_EQ(host.Text(AG_MSG_FLASH_TEXT),
            "download virtual file system into device *** Enumerate device error :0xf0000005 \n");
  KV520::CKV520Vfs saved;
  ASSERT_EQ(saved.Load(card.c_str()), KV520::VFS_OK);
  const KV520::CFileHeader* file = saved.FindFile(0x0001);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->GetSize(), 3u);
}

}  // namespace
