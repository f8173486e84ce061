// The text rules of the name and path fields, the kit's folders and the recent list's order.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "projgen/path_rules.h"
#include "projgen/program_dirs.h"
#include "projgen/recent_paths.h"

namespace kv::projgen {
namespace {

// Each case checks both the result and the text left behind: only an exact, case-sensitive match
// at the end is cut off, so "/p/Demo" keeps "Demo", an empty suffix always matches and leaves the
// text whole, and a suffix longer than the text ("demo" against "mo") is refused.
TEST(PathRules, RemoveSuffixIsExactAndCaseSensitive) {
  struct Case {
    std::string text, suffix;
    bool removed;
    std::string rest;
  } cases[] = {
      {"/p/demo", "demo", true, "/p/"}, {"/p/Demo", "demo", false, "/p/Demo"},
      {"/p/", "", true, "/p/"},         {"mo", "demo", false, "mo"},
  };
  // The case is taken by value, so RemoveSuffix can shorten c.text without changing the table.
  for (auto c : cases) {
    EXPECT_EQ(RemoveSuffix(c.text, c.suffix), c.removed) << c.text;
    EXPECT_EQ(c.text, c.rest);
  }
}

TEST(PathRules, NameFieldRewritesTheFolderEnd) {
  // Typing "ab" over the default folder, then clearing it.
  std::string path = "/home/u/KV520KeilProjects/";
  // With an empty old name nothing is removed and the new name is appended, giving ".../a"; the
  // next call swaps the trailing "a" for "ab".
  path = PathForName(path, "", "a");
  EXPECT_EQ(path, "/home/u/KV520KeilProjects/a");
  path = PathForName(path, "a", "ab");
  EXPECT_EQ(path, "/home/u/KV520KeilProjects/ab");
  // Clearing the name cuts "ab" off the end and keeps the separator before it.
  EXPECT_EQ(PathForName(path, "ab", ""), "/home/u/KV520KeilProjects/");
  // A path without a trailing separator gets one before the name: "/x" and "n" give "/x/n".
  EXPECT_EQ(PathForName("/x", "", "n"), "/x/n");
}

TEST(PathRules, ProjectFolderAndRecentBase) {
  // The trailing blank is trimmed and repeated trailing separators collapse to one, so both forms
  // name the same folder.
  EXPECT_EQ(ProjectFolder("/p/demo "), "/p/demo/");
  EXPECT_EQ(ProjectFolder("/p/demo//"), "/p/demo/");
  // The name and the path are trimmed before the name is cut off the end; a path that does not end
  // with the name is kept whole with a separator added, and "/demo" leaves the root "/".
  EXPECT_EQ(RecentBase("demo ", "/p/demo "), "/p/");
  EXPECT_EQ(RecentBase("demo", "/p/demo/ "), "/p/");
  EXPECT_EQ(RecentBase("demo", "/p/other"), "/p/other/");
  EXPECT_EQ(RecentBase("demo", "/demo"), "/");
}

// A name or path made only of white space, any of the six C white-space characters, blocks
// generation; a leading blank and a path without a separator are accepted.
TEST(PathRules, OkNeedsANameAndAPathBeyondWhiteSpace) {
  EXPECT_TRUE(CanGenerate("demo", "/p/demo"));
  EXPECT_FALSE(CanGenerate("   ", "/p/"));
  EXPECT_FALSE(CanGenerate("demo", " \t\r\n\v\f"));
  EXPECT_TRUE(CanGenerate(" demo", "/p"));
}

TEST(ProgramDirs, ProgramFolderAndKitRoot) {
  // The program folder is the executable's folder with its separator, and the kit root is the
  // folder above it.
  const ProgramDirs dirs = ProgramDirsOf("/opt/kv520/bin/projgen");
  EXPECT_EQ(dirs.programFolder, "/opt/kv520/bin/");
  EXPECT_EQ(dirs.kitRoot, "/opt/kv520/");
  EXPECT_EQ(GetProgramDirs().programFolder.back(), '/');
}

// Eight entries plus "<Browse...>": the new base goes first and the list stays at nine with
// "<Browse...>" last, so "/p7/" is dropped and "/p6/" moves to index 7.
TEST(RecentList, NewBasesGoOnTopAndTheNinthDropsTheOldest) {
  std::vector<std::string> items;
  for (int i = 0; i < 8; ++i) items.push_back("/p" + std::to_string(i) + "/");
  items.push_back("<Browse...>");
  PutRecentBaseFirst(items, "/new/");
  ASSERT_EQ(items.size(), 9u);
  EXPECT_EQ(items.front(), "/new/");
  EXPECT_EQ(items[7], "/p6/");
  EXPECT_EQ(items.back(), "<Browse...>");
}

// The match ignores case; the entry moves to the top and takes the new spelling, "/Projects/"
// becoming "/projects/".
TEST(RecentList, CaseInsensitiveMatchMovesToTopWithTheNewLetters) {
  std::vector<std::string> items{"/a/", "/Projects/", "<Browse...>"};
  PutRecentBaseFirst(items, "/projects/");
  EXPECT_EQ(items, (std::vector<std::string>{"/projects/", "/a/", "<Browse...>"}));
  // An entry that is already first keeps its spelling, so "/PROJECTS/" does not replace
  // "/projects/".
  PutRecentBaseFirst(items, "/PROJECTS/");  // already at the top: untouched
  EXPECT_EQ(items, (std::vector<std::string>{"/projects/", "/a/", "<Browse...>"}));
}

}  // namespace
}  // namespace kv::projgen
