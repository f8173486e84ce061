// The whole path of a generated project: the kit is installed with `cmake --install`, the
// wizard generates a project for each memory model from that kit, the starter C file is
// built unchanged with SDCC against the installed SDK, converted by the hexflat copied
// into the project, and run on the emulated token, which must answer its input unchanged.
// The kit's example program, built the same way for each model, checks the model
// libraries' calls with several arguments.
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
// SDCC's model for each entry of the model list (medium stands in for compact).
const char* const kSdccModels[] = {"small", "medium", "large"};
const char* const kLibraries[] = {"small_mode.lib", "compact_mode.lib", "large_mode.lib"};

std::string Quote(const fs::path& path) { return std::string("'").append(path.string()).append("'"); }

int RunShell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

class GeneratedProject : public ::testing::Test {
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

  void SetUp() override {
    uint32_t count = 1;
    ASSERT_EQ(KVEnum(&context_, &count), KV_S_SUCCESS);
    ASSERT_EQ(KVOpen(&context_), KV_S_SUCCESS);
  }
  void TearDown() override { KVClose(&context_); }

  // A project generated for `model` in its own folder.
  fs::path Generate(const std::string& folderName, int model) {
    ProjectWizard wizard(prompts_, ProgramDirsOf((Kit() / "bin" / "projgen").string()));
    const fs::path folder = temp_->Path() / "projects" / folderName;
    EXPECT_TRUE(wizard.GenerateProject("demo", folder.string(), model));
    EXPECT_TRUE(prompts_.Shown().empty());
    return folder;
  }

  // The IDE's steps in the project folder: compile and link `source` with the model's
  // library into demo.hex, then the project's command after the build.
  std::string Build(const fs::path& folder, const std::string& source, int model) {
    const std::string build = "cd " + Quote(folder) + " && " + PROJGEN_SDCC + " -mmcs51 --model-" +
                              kSdccModels[model] + " -I" + Quote(Kit() / "include") + " -o demo.hex " +
                              Quote(source) + " " + kLibraries[model] + " > sdcc.log 2>&1";
    EXPECT_EQ(RunShell(build), 0) << testing::ReadFile(folder / "sdcc.log");
    EXPECT_EQ(RunShell("cd " + Quote(folder) + " && ./hexflat.exe demo.hex demo.bin > hexflat.log"), 0);
    return testing::ReadFile(folder / "demo.bin");
  }

  // Puts the program into the token's root as file `id` and leaves the user PIN verified.
  void Install(const std::string& id, const std::string& program) {
    ASSERT_FALSE(program.empty());
    ASSERT_EQ(Verify(kDefaultDevPin, KV_DEV_PIN), KV_S_SUCCESS);
    ASSERT_EQ(KVCreateFile(&context_, id.c_str(), static_cast<uint32_t>(program.size()), FILE_TYPE_EXE),
              KV_S_SUCCESS);
    ASSERT_EQ(KVWriteFile(&context_, id.c_str(), 0, reinterpret_cast<const uint8_t*>(program.data()),
                          static_cast<uint32_t>(program.size())),
              KV_S_SUCCESS);
    ASSERT_EQ(Verify(kDefaultUserPin, KV_USER_PIN), KV_S_SUCCESS);
  }

  Bytes Execute(const std::string& id, const Bytes& input) {
    uint8_t output[1024];
    uint32_t length = 0;
    EXPECT_EQ(KVExecute(&context_, id.c_str(), input.data(), static_cast<uint32_t>(input.size()), output,
                        sizeof output, &length),
              KV_S_SUCCESS);
    return Bytes(output, output + length);
  }

  uint32_t Verify(const std::string& pin, uint32_t type) {
    return KVVerifyPin(&context_, reinterpret_cast<const uint8_t*>(pin.data()), static_cast<uint32_t>(pin.size()),
                       type);
  }

  static platform::testing::TempDir* temp_;
  emulator::testing::TokenDaemon daemon_{1};
  KVContext context_{};
  testing::ScriptedPrompts prompts_;
};
platform::testing::TempDir* GeneratedProject::temp_ = nullptr;

TEST_F(GeneratedProject, InstalledKitHasTheLayoutTheWizardCopiesFrom) {
#ifdef PROJGEN_PROGRAM_INSTALLED
  EXPECT_TRUE(fs::is_regular_file(Kit() / "bin" / "projgen"));
#endif
  for (const char* file : {"bin/hexflat", "library/small_mode.lib", "library/compact_mode.lib",
                           "library/large_mode.lib", "include/KV520.h", "include/kv520.h"})
    EXPECT_TRUE(fs::is_regular_file(Kit() / file)) << file;
}

TEST_F(GeneratedProject, StarterFileBuildsForEveryModelAndAnswersItsInput) {
  for (int model = 0; model < 3; ++model) {
    SCOPED_TRACE(kSdccModels[model]);
    const fs::path folder = Generate("starter" + std::to_string(model), model);
    const std::string id = "000" + std::to_string(model + 1);
    Install(id, Build(folder, "demo.c", model));
    for (const Bytes& input : {Text("hello"), Bytes{}, Bytes(200, 0xA5)}) EXPECT_EQ(Execute(id, input), input);
  }
}

TEST_F(GeneratedProject, ModelLibrariesPassEveryArgumentOfTheFileCalls) {
  for (int model = 0; model < 3; ++model) {
    SCOPED_TRACE(kSdccModels[model]);
    const fs::path folder = Generate("hello" + std::to_string(model), model);
    const std::string id = "001" + std::to_string(model);
    Install(id, Build(folder, PROJGEN_HELLO_TOKEN_SOURCE, model));
    // The counter file 0C01 is shared: each model's program counts on.
    EXPECT_EQ(Execute(id, Text("world")), Text("Hello from the KV520, run " + std::to_string(model + 1) + ": world"));
  }
}

}  // namespace
}  // namespace kv::projgen
