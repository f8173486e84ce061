// Generating projects into a temporary folder from a fake kit: the files written, the
// overwrite questions, and the messages for folders, files and kit files that fail.
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "kit_fixture.h"
#include "projgen/project_templates.h"
#include "projgen/project_wizard.h"
#include "scripted_prompts.h"

namespace kv::projgen {
namespace {

namespace fs = std::filesystem;
using testing::KitFixture;
using testing::ReadFile;
using testing::ScriptedPrompts;
using testing::WriteFile;

// Each test gets its own kit folder and an empty script of answers; kit_ and prompts_ are declared
// before wizard_ because members are built in declaration order and wizard_ is made from both.
class ProjectWizardTest : public ::testing::Test {
 protected:
  KitFixture kit_;
  ScriptedPrompts prompts_;
  ProjectWizard wizard_{prompts_, kit_.Dirs()};
  // The projects folder does not exist yet; base_ ends with '/', so base_ + "demo" is a path under
  // it.
  std::string base_ = kit_.Projects().string() + "/";
};

// Model index 2 picks large_mode.lib, and hexflat is copied under the name hexflat.exe; the folder
// is new, so no question is asked.
TEST_F(ProjectWizardTest, DemoWithTheLargeModelFillsItsFolder) {
  ASSERT_TRUE(wizard_.GenerateProject("demo", base_ + "demo", 2));
  const fs::path folder = kit_.Projects() / "demo";
  EXPECT_EQ(ReadFile(folder / "demo.uv2"), FillProjectTemplate("demo", 2));
  EXPECT_EQ(ReadFile(folder / "demo.c"), std::string(kStarterCFile));
  EXPECT_EQ(ReadFile(folder / "large_mode.lib"), "library large_mode.lib");
  EXPECT_EQ(ReadFile(folder / "KV520.h"), "header");
  EXPECT_EQ(ReadFile(folder / "hexflat.exe"), "converter");
  // The owner's execute bit set on the kit's hexflat is still set on the copy.
  EXPECT_TRUE((fs::status(folder / "hexflat.exe").permissions() & fs::perms::owner_exec) != fs::perms::none);
  EXPECT_TRUE(prompts_.Shown().empty());
}

// The folder is trimmed of the trailing blank, but the file names use the name exactly as given.
TEST_F(ProjectWizardTest, TrailingBlankStaysOnTheFilesButNotOnTheFolder) {
  ASSERT_TRUE(wizard_.GenerateProject("demo ", base_ + "demo ", 0));
  const fs::path folder = kit_.Projects() / "demo";
  EXPECT_TRUE(fs::exists(folder / "demo .uv2"));
  EXPECT_TRUE(fs::exists(folder / "demo .c"));
  EXPECT_TRUE(fs::exists(folder / "small_mode.lib"));
  EXPECT_FALSE(fs::exists(kit_.Projects() / "demo "));
}

// The trailing '/' on the path is accepted; the one existing file leads to one Yes/No question, No
// keeps its content, and generation goes on with the other files.
TEST_F(ProjectWizardTest, NoToTheProjectFileKeepsItAndTheRestIsStillWritten) {
  WriteFile(kit_.Projects() / "demo" / "demo.uv2", "old project");
  prompts_.Answer(MessageAnswer::No);
  ASSERT_TRUE(wizard_.GenerateProject("demo", base_ + "demo/", 1));
  const fs::path folder = kit_.Projects() / "demo";
  EXPECT_EQ(ReadFile(folder / "demo.uv2"), "old project");
  EXPECT_EQ(ReadFile(folder / "demo.c"), std::string(kStarterCFile));
  EXPECT_EQ(ReadFile(folder / "compact_mode.lib"), "library compact_mode.lib");
  ASSERT_EQ(prompts_.Shown().size(), 1u);
  EXPECT_EQ(prompts_.Shown()[0].text, "文件：" + (folder / "demo.uv2").string() + "已存在，是否覆盖？");
  EXPECT_EQ(prompts_.Shown()[0].caption, "提示");
  EXPECT_EQ(prompts_.Shown()[0].buttons, MessageButtons::YesNo);
}

// Kit files are asked with Ok/Cancel; the scripted answers are used in copy order, KV520.h before
// hexflat.exe.
TEST_F(ProjectWizardTest, CancelKeepsAKitFileAndOkReplacesIt) {
  const fs::path folder = kit_.Projects() / "demo";
  WriteFile(folder / "KV520.h", "my header");
  WriteFile(folder / "hexflat.exe", "my converter");
  prompts_.Answer(MessageAnswer::Cancel);  // KV520.h
  prompts_.Answer(MessageAnswer::Ok);      // hexflat.exe
  ASSERT_TRUE(wizard_.GenerateProject("demo", base_ + "demo", 0));
  EXPECT_EQ(ReadFile(folder / "KV520.h"), "my header");
  EXPECT_EQ(ReadFile(folder / "hexflat.exe"), "converter");
  ASSERT_EQ(prompts_.Shown().size(), 2u);
  EXPECT_EQ(prompts_.Shown()[0].buttons, MessageButtons::OkCancel);
  EXPECT_EQ(prompts_.Shown()[0].text, "文件：" + (folder / "KV520.h").string() + "已存在，是否覆盖？");
}

// A missing kit file gives one message naming its source and target, yet GenerateProject still
// returns true and writes the other files.
TEST_F(ProjectWizardTest, MissingKitFilesAreReportedAndTheProjectStillCounts) {
  fs::remove(kit_.Root() / "library" / "small_mode.lib");
  fs::remove(kit_.Root() / "bin" / "hexflat");
  ASSERT_TRUE(wizard_.GenerateProject("demo", base_ + "demo", 0));
  const std::string folder = base_ + "demo/";
  const std::string root = kit_.Root().string() + "/";
  EXPECT_EQ(prompts_.Texts(),
            (std::vector<std::string>{"复制文件：" + root + "library/small_mode.lib 到 " + folder +
                                          "small_mode.lib 失败,请确认文件路径是否正确！",
                                      "复制文件：" + root + "bin/hexflat 到 " + folder +
                                          "hexflat.exe 失败,请确认文件路径是否正确！"}));
  EXPECT_EQ(ReadFile(folder + "KV520.h"), "header");
  EXPECT_TRUE(fs::exists(folder + "demo.c"));
}

// "file" is a regular file, so the folder under it cannot be made: false, one error message whose
// path ends with '/', and nothing is written.
TEST_F(ProjectWizardTest, AFolderThatCannotBeMadeWritesNothing) {
  WriteFile(kit_.Projects() / "file", "not a folder");
  EXPECT_FALSE(wizard_.GenerateProject("demo", base_ + "file/demo", 0));
  ASSERT_EQ(prompts_.Shown().size(), 1u);
  EXPECT_EQ(prompts_.Shown()[0].text, "创建目录：" + base_ + "file/demo/ 失败");
  EXPECT_EQ(prompts_.Shown()[0].icon, MessageIcon::Error);
}

// The project file is created before the kit files are copied, so its failure returns false before
// KV520.h is written.
TEST_F(ProjectWizardTest, AProjectFileThatCannotBeCreatedStopsGeneration) {
  // A name with a separator names a file in a folder that does not exist.
  EXPECT_FALSE(wizard_.GenerateProject("sub/demo", base_ + "p", 0));
  const std::string file = base_ + "p/sub/demo.uv2";
  EXPECT_EQ(prompts_.Texts(), (std::vector<std::string>{"创建文件：" + file + " 失败,请确认文件名是否有效！"}));
  EXPECT_FALSE(fs::exists(base_ + "p/KV520.h"));
}

// Every missing level is made; calling again on an existing chain still succeeds, and an empty
// path fails.
TEST_F(ProjectWizardTest, DirectoryChainCreatesEveryMissingLevel) {
  const std::string deep = base_ + "a/b/c/";
  EXPECT_TRUE(ProjectWizard::CreateDirectoryChain(deep));
  EXPECT_TRUE(fs::is_directory(deep));
  EXPECT_TRUE(ProjectWizard::CreateDirectoryChain(deep));
  EXPECT_FALSE(ProjectWizard::CreateDirectoryChain(""));
}

}  // namespace
}  // namespace kv::projgen
