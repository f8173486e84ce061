// The whole path of a generated project: the kit is installed with `cmake --install`, the
// wizard generates a project for each memory model from that kit, the starter C file is
// built unchanged with SDCC against the installed SDK, converted by the hexflat copied
// into the project, and run on the emulated token, which must answer its input unchanged.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "emulator/testing/token_daemon.h"
#include "kit_fixture.h"
#include "kv520_32.h"
#include "platform/testing/temp_dir.h"
#include "projgen/project_wizard.h"
#include "scripted_prompts.h"

namespace kv::projgen {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const std::string kDefaultUserPin = "40961375";
const std::string kDefaultDevPin = "409613754096137540961375";

std::string Quote(const fs::path& path) { return "'" + path.string() + "'"; }

int RunShell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class StarterProgram : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    temp_ = new platform::testing::TempDir("projgen-kit-");
    const std::string install = std::string(PROJGEN_CMAKE) + " --install " + Quote(PROJGEN_BUILD_DIR) +
                                " --component kit --prefix " + Quote(Kit()) + " > /dev/null";
    ASSERT_EQ(RunShell(install), 0) << install;
  }
  static void TearDownTestSuite() {
    delete temp_;
    temp_ = nullptr;
  }
  static fs::path Kit() { return temp_->Path() / "kit"; }

  uint32_t Verify(KVContext& context, const std::string& pin, uint32_t type) {
    return KVVerifyPin(&context, reinterpret_cast<const uint8_t*>(pin.data()), static_cast<uint32_t>(pin.size()),
                       type);
  }

  static platform::testing::TempDir* temp_;
};
platform::testing::TempDir* StarterProgram::temp_ = nullptr;

TEST_F(StarterProgram, InstalledKitHasTheLayoutTheWizardCopiesFrom) {
#ifdef PROJGEN_PROGRAM_INSTALLED
  EXPECT_TRUE(fs::is_regular_file(Kit() / "bin" / "projgen"));
#endif
  for (const char* file : {"bin/hexflat", "library/small_mode.lib", "library/compact_mode.lib",
                           "library/large_mode.lib", "include/KV520.h"})
    EXPECT_TRUE(fs::is_regular_file(Kit() / file)) << file;
}

TEST_F(StarterProgram, BuildsForEveryModelAndAnswersItsInputOnTheToken) {
  testing::ScriptedPrompts prompts;
  ProjectWizard wizard(prompts, ProgramDirsOf((Kit() / "bin" / "projgen").string()));
  const char* sdccModels[] = {"small", "medium", "large"};

  emulator::testing::TokenDaemon daemon(1);
  KVContext context{};
  uint32_t count = 1;
  ASSERT_EQ(KVEnum(&context, &count), KV_S_SUCCESS);
  ASSERT_EQ(KVOpen(&context), KV_S_SUCCESS);

  for (int model = 0; model < 3; ++model) {
    SCOPED_TRACE(sdccModels[model]);
    const fs::path folder = temp_->Path() / "projects" / ("demo" + std::to_string(model));
    ASSERT_TRUE(wizard.GenerateProject("demo", folder.string(), model));
    EXPECT_TRUE(prompts.Shown().empty());

    // The IDE's steps: compile and link into demo.hex, then the project's RunUsr line.
    const std::string library = model == 0 ? "small_mode.lib" : model == 1 ? "compact_mode.lib" : "large_mode.lib";
    const std::string build = "cd " + Quote(folder) + " && " + PROJGEN_SDCC + " -mmcs51 --model-" +
                              sdccModels[model] + " -I" + Quote(Kit() / "include") + " -o demo.hex demo.c " +
                              library + " > sdcc.log 2>&1";
    ASSERT_EQ(RunShell(build), 0) << testing::ReadFile(folder / "sdcc.log");
    ASSERT_EQ(RunShell("cd " + Quote(folder) + " && ./hexflat.exe demo.hex demo.bin > hexflat.log"), 0);
    const std::string program = testing::ReadFile(folder / "demo.bin");
    ASSERT_FALSE(program.empty());

    const std::string id = "000" + std::to_string(model + 1);
    ASSERT_EQ(Verify(context, kDefaultDevPin, KV_DEV_PIN), KV_S_SUCCESS);
    ASSERT_EQ(KVCreateFile(&context, id.c_str(), static_cast<uint32_t>(program.size()), FILE_TYPE_EXE), KV_S_SUCCESS);
    ASSERT_EQ(KVWriteFile(&context, id.c_str(), 0, reinterpret_cast<const uint8_t*>(program.data()),
                          static_cast<uint32_t>(program.size())),
              KV_S_SUCCESS);
    ASSERT_EQ(Verify(context, kDefaultUserPin, KV_USER_PIN), KV_S_SUCCESS);

    for (const Bytes& input : {Bytes{'h', 'e', 'l', 'l', 'o'}, Bytes{}, Bytes(200, 0xA5)}) {
      uint8_t output[1024];
      uint32_t length = 0;
      ASSERT_EQ(KVExecute(&context, id.c_str(), input.data(), static_cast<uint32_t>(input.size()), output,
                          sizeof output, &length),
                KV_S_SUCCESS);
      EXPECT_EQ(Bytes(output, output + length), input);
    }
  }
  KVClose(&context);
}

}  // namespace
}  // namespace kv::projgen
