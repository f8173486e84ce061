// The flash download through benchhost into the virtual card: the program gathered from
// the host's chunks becomes the image's executable file, and the option bits choose the
// steps.
#include <gtest/gtest.h>

#include <string>

#include "flash_program.h"
#include "session_runner.h"

namespace {

using benchhost_test::Flat;
using benchhost_test::ProgramFile;
using benchhost_test::SessionFolder;
using benchhost_test::TwoPartProgram;
using benchhost_test::WithoutStart;

TEST(FlashDownload, TheChunksBecomeTheProgramFileOfTheSavedImage) {
  SessionFolder folder;
  KV520::CKV520Vfs card(0);
  ASSERT_EQ(card.CreateFolder(0x1000, 0x2000), KV520::VFS_OK);
  ASSERT_EQ(card.Save(folder.CardPath().c_str()), KV520::VFS_OK);
  folder.WriteSettingsFile("FilePath=\\1000\nFileID=00A5\n");
  const std::string hex = folder.PathOf("program.hex");
  benchhost_test::WriteHexFile(hex, TwoPartProgram());

  const auto result = folder.Run("download " + hex + "\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(WithoutStart(result.output), "> download " + hex +
                                             "\n"
                                             "flash output: Flash Erase Done.\n"
                                             "flash prepare -> 0\n"
                                             "progress: begin Loading...\n"
                                             "progress: 100%\n"
                                             "flash output: Flash Write Done: 4352 bytes programmed.\n"
                                             "progress: end\n"
                                             "flash program -> 0\n");
  bool found = false;
  EXPECT_EQ(ProgramFile(folder.CardPath(), "\\1000", 0x00A5, found), Flat(TwoPartProgram(), 0x1100));
  EXPECT_TRUE(found);
}

// Option bits 0x100 erase, 0x200 program, 0x400 verify (never acted on), on a card whose
// root already holds the program file 0001 from an earlier download.
TEST(FlashDownload, TheOptionBitsChooseTheSteps) {
  struct Case {
    unsigned options;
    const char* steps;  // the session's lines after the download command
    bool fileAfter;
    size_t sizeAfter;
  };
  const Case cases[] = {
      {0x500,
       "flash output: Flash Erase Done.\nflash prepare -> 0\nprogress: end\nflash program -> 0\n", false, 0},
      {0x100,
       "flash output: Flash Erase Done.\nflash prepare -> 0\nprogress: end\nflash program -> 0\n", false, 0},
      {0x300,
       "flash output: Flash Erase Done.\nflash prepare -> 0\nprogress: begin Loading...\nprogress: 100%\n"
       "flash output: Flash Write Done: 4352 bytes programmed.\nprogress: end\nflash program -> 0\n",
       true, 0x1100},
      {0x200,
       "flash prepare -> 0\nprogress: begin Loading...\n"
       "flash output: *** create file error :文件或子目录已存在\nprogress: end\nflash program -> 0\n"
       "error: the flash download failed\n",
       true, 16},
      {0x400, "flash prepare -> 0\nprogress: end\nflash program -> 0\n", true, 16},
  };
  for (const Case& c : cases) {
    SessionFolder folder;
    KV520::CKV520Vfs card(0);
    ASSERT_EQ(card.NewFile(0x0001, KV520::FILE_TYPE_EXE, 16), KV520::VFS_OK);
    ASSERT_EQ(card.Save(folder.CardPath().c_str()), KV520::VFS_OK);
    const std::string hex = folder.PathOf("program.hex");
    benchhost_test::WriteHexFile(hex, TwoPartProgram());
    const std::string options = std::to_string(c.options);
    const auto result = folder.Run("enum -O" + options + "\ndownload " + hex + "\n");
    EXPECT_EQ(WithoutStart(result.output),
              "> enum -O" + options + "\nEnumUv351 -> 8051\n> download " + hex + "\n" + c.steps)
        << std::hex << c.options;
    bool found = false;
    const std::vector<uint8_t> file = ProgramFile(folder.CardPath(), "\\", 0x0001, found);
    EXPECT_EQ(found, c.fileAfter) << std::hex << c.options;
    EXPECT_EQ(file.size(), c.sizeAfter) << std::hex << c.options;
  }
}

// The program file's size is 16-bit: a program that reaches 0x10000 does not fit, and the
// write says so.
TEST(FlashDownload, AProgramReaching64KDoesNotFit) {
  SessionFolder folder;
  const std::string hex = folder.PathOf("program.hex");
  benchhost_test::WriteHexFile(hex, {{0xFFF0, std::vector<uint8_t>(16, 0x22)}});
  const auto result = folder.Run("download " + hex + "\n");
  EXPECT_NE(result.output.find("flash output: *** write file  error :"), std::string::npos) << result.output;
  EXPECT_EQ(result.output.find("Flash Write Done"), std::string::npos) << result.output;
}

}  // namespace
