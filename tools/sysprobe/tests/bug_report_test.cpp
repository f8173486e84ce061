// The problem report, the save-name rules and saving.
#include <fstream>
#include <gtest/gtest.h>
#include <algorithm>

#include "platform/testing/temp_dir.h"
#include "sysprobe/bug_report.h"

namespace kv::sysprobe {
namespace {

using platform::testing::TempDir;

// Both banners are UTF-8 byte strings that end in CR LF. The first test pins their byte lengths,
// so any change to the text or to the run of '=' must keep those sums right.
constexpr char kDescriptionBanner[] = "===================================问题描述====================================\r\n";
constexpr char kStepsBanner[] = "================================重现问题的步骤=================================\r\n";

// Reads in binary mode so that CR LF arrives unchanged. A file that cannot be opened gives an
// empty string.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ComposeBugReport, PutsDescriptionAndStepsUnderTheirBanners) {
  // 35 '=' + 12 bytes (four CJK characters at three UTF-8 bytes each) + 36 '=' + CR LF makes 85
  // bytes. The steps banner is 32 + 21 (seven characters) + 33 + 2, which makes 88.
  EXPECT_EQ(std::string(kDescriptionBanner).size(), 35 + 12 + 36 + 2u);
  EXPECT_EQ(std::string(kStepsBanner).size(), 32 + 21 + 33 + 2u);
  // Two CR LF always follow the report, even when it already ends in one, so "R\r\n" gives three.
  // The description is followed by two more even when it is empty. The steps come last, with
  // nothing added after them.
  EXPECT_EQ(ComposeBugReport("R\r\n", "", ""), std::string("R\r\n\r\n\r\n") + kDescriptionBanner + "\r\n\r\n" + kStepsBanner);
  EXPECT_EQ(ComposeBugReport("R", "it fails", "1. run\r\n2. wait"),
            std::string("R\r\n\r\n") + kDescriptionBanner + "it fails\r\n\r\n" + kStepsBanner + "1. run\r\n2. wait");
}

TEST(WithCrLf, GivesTypedTextTheReportsLineEnds) {
  // A lone LF becomes CR LF, and an existing CR LF is left as it is, so "b\r\n" does not become
  // "b\r\r\n".
  EXPECT_EQ(WithCrLf("a\nb\r\nc\n"), "a\r\nb\r\nc\r\n");
  EXPECT_EQ(WithCrLf("\n"), "\r\n");
  EXPECT_EQ(WithCrLf(""), "");
}

TEST(ResolveSaveName, AppendsTxtOnlyToNewNamesWithoutItAndSeesWhatItReplaces) {
  TempDir dir;
  std::ofstream(dir.Path() / "notes.log") << "old";
  std::ofstream(dir.Path() / "taken.txt") << "old";
  // chosen is the name handed in, file is the name expected back, and asks says whether that
  // resolved file already exists and so needs confirming.
  struct Case {
    const char* chosen;
    const char* file;
    bool asks;
  };
  // ".txt" by itself already counts as ending in the extension, so nothing is appended. "a.tx" is
  // only a prefix of it and gets ".txt".
  const Case cases[] = {
      {"report", "report.txt", false},
      {"report.TXT", "report.TXT.txt", false},  // the comparison is case-sensitive
      {"report.txt", "report.txt", false},
      {"notes.log", "notes.log", true},         // an existing file keeps its name
      {"taken", "taken.txt", true},             // the appended name exists: ask too
      {"taken.txt", "taken.txt", true},
      {".txt", ".txt", false},
      {"a.tx", "a.tx.txt", false},
  };
  // All cases share one folder holding the two files made above. Resolving a name writes nothing,
  // so the cases cannot affect each other.
  for (const Case& c : cases) {
    const SaveTarget target = ResolveSaveName(dir.Path() / c.chosen);
    EXPECT_EQ(target.file, dir.Path() / c.file) << c.chosen;
    EXPECT_EQ(target.replacesExisting, c.asks) << c.chosen;
  }
}

TEST(SaveBugReport, WritesTheTextAsComposed) {
  TempDir dir;
  const auto file = dir.Path() / "notes.log";
  // The old content is longer than the report, so any of its bytes left after the new text would
  // show that the save did not truncate the file.
  std::ofstream(file) << "old content that is longer than the new";
  const std::string text = ComposeBugReport("系统\r\n", "描述", "步骤\r\n");
  ASSERT_TRUE(SaveBugReport(file, text));
  EXPECT_EQ(ReadAll(file), text);  // "\r\n" stays "\r\n"
}

TEST(SaveBugReport, ReportsAFileThatCannotBeWrittenAndKeepsWhatWasThere) {
  TempDir dir;
  std::ofstream(dir.Path() / "plain") << "old";
  std::filesystem::create_directory(dir.Path() / "folder");
  std::ofstream(dir.Path() / "folder" / "inside") << "kept";
  // The three targets fail in different ways: a parent folder that does not exist, a parent that
  // is a regular file, and a target that is itself a folder.
  EXPECT_FALSE(SaveBugReport(dir.Path() / "missing-folder" / "r.txt", "text"));
  EXPECT_FALSE(SaveBugReport(dir.Path() / "plain" / "r.txt", "text"));  // a file where a folder should be
  EXPECT_FALSE(SaveBugReport(dir.Path() / "folder", "text"));           // a folder cannot be replaced
  EXPECT_EQ(ReadAll(dir.Path() / "plain"), "old");
  EXPECT_EQ(ReadAll(dir.Path() / "folder" / "inside"), "kept");
  // Nothing half written is left behind.
  std::vector<std::string> names;
  // Only the two entries made by the test may be listed. No temporary or partial file from the
  // failed saves may remain, and "missing-folder" must not have been created.
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"folder", "plain"}));
}

}  // namespace
}  // namespace kv::sysprobe
