// Desktop entries: Exec values written and read back for paths holding every character the
// format reserves, the reading of keys, and the program of an entry replaced.
#include "platform/desktop_entry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/testing/temp_dir.h"

namespace kv::platform {
namespace {

using Arguments = std::optional<std::vector<std::string>>;

const char* const kFile = "/images/my card; $(x).kvfs";

std::string Entry(const std::string& exec) {
  return "[Desktop Entry]\nType=Application\nName=Probe\nExec=" + exec + "\nTerminal=false\n";
}

// Programs whose paths hold the reserved characters, alone and together.
const std::vector<std::string> kAwkwardPaths = {
    "/usr/bin/cardshelf",
    "/opt/kit dir/bin/cardshelf",
    "/opt/back\\slash/cardshelf",
    "/opt/\"quoted\"/cardshelf",
    "/opt/$HOME/cardshelf",
    "/opt/`id`/cardshelf",
    "/opt/100%/cardshelf",
    "/opt/%f %%u/cardshelf",
    "/opt/a\\\"b\\$c\\`d\\\\/cardshelf",
    "/opt/ \\ \" $ ` % '/cardshelf",
    "/opt/line\nbreak\ttab\rreturn/cardshelf",
    "/opt/KV520 工具/cardshelf",
    "/opt/trailing\\",
};

TEST(DesktopEntry, ExecValuesOfAwkwardPathsReadBackAsTheyWereWritten) {
  for (const std::string& path : kAwkwardPaths) {
    const std::string value = FormatExecValue({path}, "%f");
    EXPECT_EQ(value.find('\n'), std::string::npos) << path;  // one line in the file
    const std::string text = Entry(value);
    ASSERT_EQ(DesktopEntryValue(text, "Exec"), value) << path;
    EXPECT_EQ(ParseExecValue(value, kFile), (Arguments{{path, kFile}})) << text;
    // With more arguments, and without a field code: the file comes last all the same.
    EXPECT_EQ(ParseExecValue(FormatExecValue({path, "--open", path}), kFile),
              (Arguments{{path, "--open", path, kFile}}))
        << path;
  }
}

TEST(DesktopEntry, TheProgramOfAnEntryIsReplacedAndReadBack) {
  const std::string entry =
      "# kept\n[Desktop Entry]\r\nName=Cardshelf\r\nExec = cardshelf --edit %f\r\nIcon=kv520-cardshelf\r\n"
      "[Desktop Action other]\r\nExec=other %f\r\n";
  for (const std::string& path : kAwkwardPaths) {
    const std::optional<std::string> text = WithExecProgram(entry, path);
    ASSERT_TRUE(text) << path;
    const std::string value = FormatExecValue({path}, "--edit %f");
    EXPECT_EQ(*text, "# kept\n[Desktop Entry]\r\nName=Cardshelf\r\nExec = " + value +
                         "\r\nIcon=kv520-cardshelf\r\n[Desktop Action other]\r\nExec=other %f\r\n");
    EXPECT_EQ(ParseExecValue(*DesktopEntryValue(*text, "Exec"), kFile), (Arguments{{path, "--edit", kFile}}));
  }
  // A quoted program with escapes is replaced whole.
  EXPECT_EQ(WithExecProgram(Entry("\"/a b/\\\\\\\\x\\\\\"y\" %f"), "/new"), Entry("/new %f"));
  EXPECT_EQ(WithExecProgram(Entry("  \"/a b\"  "), "/new"), Entry("  /new  "));
  for (const char* broken : {"", "   ", "\"/a b %f", "/a \"unclosed %f", " %i "}) {
    EXPECT_FALSE(WithExecProgram(Entry(broken), "/new")) << broken;
  }
  EXPECT_FALSE(WithExecProgram("[Desktop Entry]\nName=x\n[Other]\nExec=x\n", "/new"));
}

// The program of an entry ends where a launcher ends it, field codes and escapes included,
// so that the other arguments read as they did.
TEST(DesktopEntry, TheProgramReplacedIsTheFirstArgumentALauncherReads) {
  struct Case {
    std::string exec;      // after the string escapes
    Arguments arguments;   // the entry's command with the program replaced
  } cases[] = {
      {"a%\"x b\" \"c\"\" %f", Arguments{{"/new", "b c", kFile}}},
      {"\"\\%\" b\" --edit", Arguments{{"/new", "--edit", kFile}}},
      {"%i tool --open %U", Arguments{{"/new", "--open", kFile}}},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> text = WithExecProgram(Entry(c.exec), "/new");
    ASSERT_TRUE(text) << c.exec;
    EXPECT_EQ(ParseExecValue(DesktopEntryValue(*text, "Exec").value_or(""), kFile), c.arguments) << c.exec;
  }
}

TEST(DesktopEntry, ExecValuesOfOtherWritersAreRead) {
  struct Case {
    std::string value;  // as it stands in the file
    Arguments arguments;
  } cases[] = {
      {"cardshelf %f", Arguments{{"cardshelf", kFile}}},
      {"\"/opt/card shelf/bin\" --open %U", Arguments{{"/opt/card shelf/bin", "--open", kFile}}},
      {"tool --file=%f", Arguments{{"tool", std::string("--file=") + kFile}}},
      {"tool %i %c 100%%", Arguments{{"tool", "100%", kFile}}},
      {"tool \"100%%\" %F", Arguments{{"tool", "100%", kFile}}},
      {"tool\t\"\"  %u", Arguments{{"tool", "", kFile}}},
      // String escapes first, then the quoting: \\\\ in the file is one backslash.
      {"\"/a\\\\\\\\b\" %f", Arguments{{"/a\\b", kFile}}},
      {"\"/a\\\\$b\" %f", Arguments{{"/a$b", kFile}}},
      {"\"/a\\\\qb\" %f", Arguments{{"/a\\qb", kFile}}},
      {"tool\\sx %f", Arguments{{"tool", "x", kFile}}},
      {"\"/a\\nb\" %f", Arguments{{"/a\nb", kFile}}},
      {"\"/a\\\\\\nb\" %f", Arguments{{"/a\\\nb", kFile}}},
      {"tool 50%", Arguments{{"tool", "50%", kFile}}},
      {"\"unclosed %f", std::nullopt},
      {"tool \\\\", std::nullopt},
      {"", std::nullopt},
      {" %i ", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseExecValue(c.value, kFile), c.arguments) << c.value;
}

TEST(DesktopEntry, KeysAreReadFromTheDesktopEntryGroupOnly) {
  const std::string text =
      "Exec=before\n# Exec=comment\n[Desktop Entry]\n  Name = Probe  \nExec[de]=localised\n"
      "Exec= \tprogram %f\r\nKey=\n[Desktop Action x]\nIcon=other\n";
  EXPECT_EQ(DesktopEntryValue(text, "Exec"), "program %f");
  EXPECT_EQ(DesktopEntryValue(text, "Name"), "Probe  ");
  EXPECT_EQ(DesktopEntryValue(text, "Key"), "");
  EXPECT_EQ(DesktopEntryValue(text, "Icon"), std::nullopt);
  EXPECT_EQ(DesktopEntryValue(text, "exec"), std::nullopt);
  EXPECT_EQ(DesktopEntryValue("[Other]\nExec=x\n", "Exec"), std::nullopt);
}

// desktop-file-validate, an independent reader of the format, accepts every written entry.
TEST(DesktopEntry, WrittenEntriesPassDesktopFileValidate) {
  if (std::system("command -v desktop-file-validate >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "desktop-file-validate missing (desktop-file-utils, scripts/install-deps.sh)";
  }
  testing::TempDir dir("desktop-entry-");
  for (size_t i = 0; i < kAwkwardPaths.size(); ++i) {
    const std::filesystem::path file = dir.Path() / ("kv520-probe" + std::to_string(i) + ".desktop");
    std::ofstream(file) << Entry(FormatExecValue({kAwkwardPaths[i]}, "%f"));
    const std::string command = "desktop-file-validate '" + file.string() + "' > '" + file.string() + ".log' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << kAwkwardPaths[i] << ": "
                                                << std::ifstream(file.string() + ".log").rdbuf();
  }
}

}  // namespace
}  // namespace kv::platform
