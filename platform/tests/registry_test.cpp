// The registry stand-in: key tree semantics, the INI form and the settings file.
#include "platform/registry.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/testing/settings_folder_cases.h"
#include "platform/testing/temp_dir.h"

namespace {

using kv::platform::RegistryTree;

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kvreg-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::filesystem::remove_all(path_);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Key paths and value names match in any case, but each keeps the spelling it was first given: the
// second SetValue at 91 replaces the value and leaves the name spelled "ThreadingModel".
TEST(RegistryTree, KeysAndValuesIgnoreCaseAndKeepTheirSpelling) {
  RegistryTree t;
  ASSERT_TRUE(t.SetValue("HKCR\\CLSID\\{AB}\\InprocServer32", "ThreadingModel", "Apartment"));
  EXPECT_TRUE(t.HasKey("hkcr\\clsid"));  // parents are created
  EXPECT_EQ(t.GetValue("HKCR\\clsid\\{ab}\\INPROCSERVER32", "threadingmodel"), "Apartment");
  EXPECT_EQ(t.SubKeys("HKCR\\CLSID"), std::vector<std::string>{"{AB}"});
  EXPECT_EQ(t.SubKeys("HKCR"), std::vector<std::string>{"CLSID"});

  t.SetValue("HKCR\\CLSID\\{AB}\\InprocServer32", "THREADINGMODEL", "Both");
  auto values = t.Values("HKCR\\CLSID\\{AB}\\InprocServer32");
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].first, "ThreadingModel");
  EXPECT_EQ(values[0].second, "Both");

  // The second delete of the same value finds nothing and returns false, and the key itself
  // outlives its last value.
  EXPECT_TRUE(t.DeleteValue("HKCR\\CLSID\\{AB}\\InprocServer32", "threadingModel"));
  EXPECT_FALSE(t.DeleteValue("HKCR\\CLSID\\{AB}\\InprocServer32", "threadingModel"));
  EXPECT_TRUE(t.HasKey("HKCR\\CLSID\\{AB}\\InprocServer32"));
}

// DeleteKey matches the path in any case and removes every descendant. "R\AB" survives although
// its text begins with "R\A", so a subtree is matched by whole path segments, not by text prefix.
TEST(RegistryTree, DeleteKeyTakesTheWholeSubtreeAndNothingBeside) {
  RegistryTree t;
  t.SetValue("R\\A\\B", "", "1");
  t.CreateKey("R\\A\\B\\C\\D");
  t.SetValue("R\\AB", "", "sibling with a common prefix");
  t.SetValue("R\\A", "v", "x");
  EXPECT_TRUE(t.DeleteKey("r\\a"));
  EXPECT_FALSE(t.HasKey("R\\A"));
  EXPECT_FALSE(t.HasKey("R\\A\\B\\C\\D"));
  EXPECT_EQ(t.GetValue("R\\AB", ""), "sibling with a common prefix");
  EXPECT_FALSE(t.DeleteKey("R\\A"));
  // Keys() also lists "R", the parent that SetValue created implicitly.
  EXPECT_EQ(t.Keys(), (std::vector<std::string>{"R", "R\\AB"}));
}

// Refused: an empty path, a leading or trailing backslash, an empty segment, ']' or a newline, and
// a segment with a leading or trailing space.
TEST(RegistryTree, InvalidKeyPathsAreRefused) {
  RegistryTree t;
  // A \B would need the parent "A ", which no section header can hold.
  for (const char* bad : {"", "\\A", "A\\", "A\\\\B", "A]B", "A\nB", " A", "A ", "A \\B"}) {
    EXPECT_FALSE(t.CreateKey(bad)) << bad;
    EXPECT_FALSE(t.SetValue(bad, "n", "v")) << bad;
  }
  // A refused path leaves nothing behind, not even a parent key.
  EXPECT_TRUE(t.Keys().empty());
}

// Names and values with quotes, '=', backslashes, CR, LF and UTF-8 text must all survive ToIni and
// then FromIni unchanged. A key that has only a parent and no values must survive as well.
TEST(RegistryTree, IniFormRoundTripsEveryCharacterAndEmptyKeys) {
  RegistryTree t;
  t.SetValue("HKEY_CLASSES_ROOT\\Comshim.KV520", "", "KV520 Class");
  t.SetValue("HKEY_CURRENT_USER\\Software\\X", "odd \"name\"=\\", "line1\nline2\r\\end \"q\"");
  t.SetValue("HKEY_CURRENT_USER\\Software\\X", "@", "a value named @ is not the default");
  t.SetValue("HKEY_CURRENT_USER\\Software\\X", "utf8", "中文 path C:\\dir");
  t.CreateKey("HKEY_CLASSES_ROOT\\CLSID\\{X}\\Programmable");

  const std::string ini = t.ToIni();
  // The default value, whose name is empty, is written as @=.
  EXPECT_NE(ini.find("[HKEY_CLASSES_ROOT\\Comshim.KV520]\n@=\"KV520 Class\"\n"), std::string::npos) << ini;

  std::string error;
  auto back = RegistryTree::FromIni(ini, &error);
  ASSERT_TRUE(back.has_value()) << error;
  EXPECT_EQ(back->Keys(), t.Keys());
  for (const auto& key : t.Keys()) EXPECT_EQ(back->Values(key), t.Values(key)) << key;
  EXPECT_TRUE(back->HasKey("HKEY_CLASSES_ROOT\\CLSID\\{X}\\Programmable"));
  // After the round trip the value named "@" is still a separate value and does not become the
  // default.
  EXPECT_EQ(back->GetValue("HKEY_CURRENT_USER\\Software\\X", ""), std::nullopt);
}

// Each error message must begin with "line N" (rfind at position 0 tests for a prefix). The cases
// are: a value before any section, an unquoted value, a missing '=', an unterminated quote, the
// unknown escape \q, text after the value, an unclosed header, an empty segment and a segment
// ending in a space.
TEST(RegistryTree, MalformedTextNamesTheLine) {
  struct Case {
    const char* text;
    const char* where;
  };
  const Case cases[] = {
      {"\"a\"=\"b\"\n", "line 1"},
      {"; c\n[K]\n\"a\"=b\n", "line 3"},
      {"[K]\n\"a\"\"b\"\n", "line 2"},
      {"[K]\n\"a\"=\"b\n", "line 2"},
      {"[K]\n\"a\"=\"b\\q\"\n", "line 2"},
      {"[K]\n\"a\"=\"b\" x\n", "line 2"},
      {"[K\n", "line 1"},
      {"[A\\\\B]\n", "line 1"},
      {"[X\\Y]\n[A \\B]\n", "line 2"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(RegistryTree::FromIni(c.text, &error).has_value()) << c.text;
    EXPECT_EQ(error.rfind(c.where, 0), 0u) << c.text << " -> " << error;
  }
  std::string error;
  // CR LF line ends, '#' comments, and spaces around @, '=' and after the value are all accepted.
  EXPECT_TRUE(RegistryTree::FromIni("\r\n# comment\r\n[K]\r\n @ = \"v\" \r\n", &error).has_value()) << error;
}

// The file's own text comes back unchanged, repeated [R\A\B] block included. Only the parents it
// never names, R and R\C, are appended once each, each after a blank line.
TEST(RegistryTree, ParentsTheFileDoesNotNameAreAddedAtItsEndOnce) {
  const std::string text = "[R\\A\\B]\n@=\"1\"\n[r\\a]\n[R\\C\\D]\n[R\\A\\B]\n\"v\"=\"2\"\n";
  std::string error;
  std::optional<RegistryTree> tree = RegistryTree::FromIni(text, &error);
  ASSERT_TRUE(tree.has_value()) << error;
  EXPECT_EQ(tree->ToIni(), text + "\n[R]\n\n[R\\C]\n");
  // The key named in the file as [r\a] keeps that spelling, although [R\A\B] before it already
  // implied the parent.
  EXPECT_EQ(tree->Keys(), (std::vector<std::string>{"R", "r\\a", "R\\A\\B", "R\\C", "R\\C\\D"}));
  EXPECT_EQ(tree->SubKeys("r"), (std::vector<std::string>{"a", "C"}));

  // A key of n levels has n - 1 parents of up to its own length: 200 levels are added, but
  // 2,000 would add 4 MB of headers to a file of 4 KB.
  const auto deepKey = [](int levels) {
    // Builds a header of `levels` segments, e.g. 3 gives "[K\K\K]\n".
    std::string key = "[K";
    for (int i = 1; i < levels; ++i) key += "\\K";
    return key + "]\n";
  };
  const std::optional<RegistryTree> deep = RegistryTree::FromIni(deepKey(200), &error);
  ASSERT_TRUE(deep.has_value()) << error;
  // The named key plus its 199 implied parents.
  EXPECT_EQ(deep->Keys().size(), 200u);
  EXPECT_FALSE(RegistryTree::FromIni("; deep\n" + deepKey(2000), &error).has_value());
  EXPECT_EQ(error, "line 2: the parents of this key, which the file does not name, would take more than the "
                   "1048576 bytes a settings file holds");

  // A key goes with every block of it and of its subkeys, whatever their spelling.
  EXPECT_TRUE(tree->DeleteKey("R\\A"));
  // Both [R\A\B] blocks and [r\a] are gone. [R\C\D] stays, followed by the appended parents, and R
  // itself still holds the subkey C.
  EXPECT_EQ(tree->ToIni(), "[R\\C\\D]\n[R]\n\n[R\\C]\n");
}

TEST(RegistryTree, ValuesListEachNameOnceAsGetValueReadsIt) {
  // Two spellings of the name a<CR>b, and "" beside @ for the default value.
  const std::string text = "[K]\n\"a\\rb\"=\"escaped\"\n\"a\rb\"=\"raw\"\n\"\"=\"quoted\"\n@=\"default\"\n"
                           "\"n\"=\"1\"\n\"N\"=\"2\"\n\"\\x3d\"=\"equals\"\n";
  std::string error;
  std::optional<RegistryTree> tree = RegistryTree::FromIni(text, &error);
  ASSERT_TRUE(tree.has_value()) << error;
  using Values = std::vector<std::pair<std::string, std::string>>;
  const Values values = tree->Values("k");
  // Spellings that read as one name appear once each: "" and @ both name the default, the escape
  // \x3d decodes to '=', and n and N are one name that keeps its first spelling.
  EXPECT_EQ(values, (Values{{"", "default"}, {"=", "equals"}, {"a\rb", "escaped"}, {"n", "1"}}));
  // Each listed value is exactly what GetValue returns for that name.
  for (const auto& [name, value] : values) EXPECT_EQ(tree->GetValue("K", name), value) << name;
}

// With KV_REGISTRY_FILE unset the path is XDG_CONFIG_HOME/kv520/registry.ini. Once it is set, its
// value is the path.
TEST(RegistryFile, PathFollowsTheEnvironment) {
  TempFolder tmp;
  ::unsetenv("KV_REGISTRY_FILE");
  ::setenv("XDG_CONFIG_HOME", tmp.path().c_str(), 1);
  EXPECT_EQ(kv::platform::RegistryFilePath(), tmp.path() / "kv520" / "registry.ini");
  ::setenv("KV_REGISTRY_FILE", (tmp.path() / "r.ini").c_str(), 1);
  EXPECT_EQ(kv::platform::RegistryFilePath(), tmp.path() / "r.ini");
}

// UpdateRegistry loads the file, applies the edit and writes the result only when the edit returns
// true. The second update must therefore keep the key the first one wrote.
TEST(RegistryFile, SaveLoadAndUpdateKeepOtherKeys) {
  TempFolder tmp;
  const auto file = tmp.path() / "sub" / "registry.ini";
  RegistryTree empty;
  std::string error;
  ASSERT_TRUE(kv::platform::LoadRegistry(file, empty, &error)) << error;  // missing file: empty
  EXPECT_TRUE(empty.Keys().empty());

  // The folder "sub" does not exist yet, and this update must still succeed and leave a file that
  // LoadRegistry reads back.
  ASSERT_TRUE(kv::platform::UpdateRegistry(file, [](RegistryTree& t) { return t.SetValue("A\\B", "x", "1"); }, &error))
      << error;
  ASSERT_TRUE(kv::platform::UpdateRegistry(file, [](RegistryTree& t) { return t.SetValue("A\\C", "", "2"); }, &error))
      << error;
  RegistryTree t;
  ASSERT_TRUE(kv::platform::LoadRegistry(file, t, &error)) << error;
  EXPECT_EQ(t.GetValue("A\\B", "x"), "1");
  EXPECT_EQ(t.GetValue("A\\C", ""), "2");

  // An edit that gives up writes nothing.
  const std::string before = ReadFile(file);
  // The edit deletes "A" in memory but returns false. UpdateRegistry then reports failure and the
  // file keeps its bytes.
  EXPECT_FALSE(kv::platform::UpdateRegistry(file, [](RegistryTree& t) { t.DeleteKey("A"); return false; }, &error));
  EXPECT_EQ(ReadFile(file), before);
}

// An update changes only the line of the value it sets. Comments, blank lines, CR LF ends, spaces
// around '=' and block order stay as written.
TEST(RegistryFile, UpdatesKeepCommentsOrderAndLineEndsOfTheFile) {
  TempFolder tmp;
  const auto file = tmp.path() / "registry.ini";
  const std::string handWritten =
      "; edited by hand\r\n[HKEY_CURRENT_USER\\Software\\Z]\r\n\"b\" = \"2\"\r\n\r\n"
      "; the class\r\n[HKEY_CURRENT_USER\\Software\\A]\r\n@=\"1\"\r\n"
      "[HKEY_CURRENT_USER\\Software]\r\n[HKEY_CURRENT_USER]\r\n";
  std::ofstream(file, std::ios::binary) << handWritten;
  std::string error;
  // The key and the name "B" are matched in any case, so the existing line "b" is rewritten and
  // keeps its spelling.
  ASSERT_TRUE(kv::platform::UpdateRegistry(
      file, [](RegistryTree& t) { return t.SetValue("hkey_current_user\\software\\z", "B", "3"); }, &error))
      << error;
  std::string expected = handWritten;
  // 9 is the length of "b" = "2", quotes and spaces included.
  expected.replace(expected.find("\"b\" = \"2\""), 9, "\"b\" = \"3\"");
  EXPECT_EQ(ReadFile(file), expected);
}

// Eight threads make ten updates each, every thread under its own key. If an update were built on
// a stale read, a value would go missing from the count at 279.
TEST(RegistryFile, ConcurrentUpdatesLoseNothing) {
  TempFolder tmp;
  const auto file = tmp.path() / "registry.ini";
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&file, i] {
      for (int j = 0; j < 10; ++j) {
        std::string error;
        kv::platform::UpdateRegistry(
            file, [&](RegistryTree& t) { return t.SetValue("K\\T" + std::to_string(i), std::to_string(j), "v"); },
            &error);
      }
    });
  }
  for (auto& t : threads) t.join();
  RegistryTree t;
  std::string error;
  ASSERT_TRUE(kv::platform::LoadRegistry(file, t, &error)) << error;
  for (int i = 0; i < 8; ++i) EXPECT_EQ(t.Values("K\\T" + std::to_string(i)).size(), 10u) << i;
}

TEST(RegistryFile, CorruptFileIsReportedAndLeftAlone) {
  TempFolder tmp;
  const auto file = tmp.path() / "registry.ini";
  {
    std::ofstream out(file);
    out << "[Good]\n@=\"1\"\ngarbage\n";
  }
  RegistryTree t;
  std::string error;
  EXPECT_FALSE(kv::platform::LoadRegistry(file, t, &error));
  EXPECT_NE(error.find("line 3"), std::string::npos) << error;
  EXPECT_FALSE(kv::platform::UpdateRegistry(file, [](RegistryTree& t) { return t.SetValue("X", "", "y"); }, &error));
  EXPECT_EQ(ReadFile(file), "[Good]\n@=\"1\"\ngarbage\n");
}

// The registry file, at its usual place or where KV_REGISTRY_FILE names it, is neither
// read nor written in a folder that another user owns or may write in: a server that
// someone planted there is not seen, and nothing of the user's goes there.
TEST(RegistryFile, FoldersOfOtherUsersAreNeitherReadNorWritten) {
  const std::string key = "HKEY_CLASSES_ROOT\\CLSID\\{1}\\InprocServer32";
  const std::string planted = "[" + key + "]\n@=\"/theirs.so\"\n";
  // named=false puts the file at XDG_CONFIG_HOME/kv520; named=true points KV_REGISTRY_FILE at a
  // file in "mine". Each SettingsFolderCases case is run in both places.
  for (const bool named : {false, true}) {
    for (const auto& c : kv::platform::testing::SettingsFolderCases()) {
      SCOPED_TRACE(std::string(c.name) + (named ? ", named by KV_REGISTRY_FILE" : ""));
      TempFolder tmp;
      kv::platform::testing::ScopedEnv config("XDG_CONFIG_HOME", tmp.path().string()),
          named_file("KV_REGISTRY_FILE", named ? (tmp.path() / "mine/r.ini").string() : "");
      const std::filesystem::path file = kv::platform::RegistryFilePath();
      // An empty KV_REGISTRY_FILE leaves the default place, as the assertion for named=false
      // shows.
      ASSERT_EQ(file.parent_path(), tmp.path() / (named ? "mine" : "kv520"));
      std::filesystem::create_directories(file.parent_path());
      // The planted file is written while the folder is still the user's own, before Apply changes
      // its owner or mode.
      std::ofstream(file) << planted;
      // Apply returns the reason text that the refusal messages must end with.
      const std::string reason = c.Apply(file.parent_path());

      RegistryTree tree;
      std::string error;
      // Loading succeeds only in a trusted folder. Otherwise the tree does not receive the planted
      // server path.
      EXPECT_EQ(kv::platform::LoadRegistry(file, tree, &error), c.Trusted()) << error;
      EXPECT_EQ(tree.GetValue(key, ""), c.Trusted() ? std::optional<std::string>("/theirs.so") : std::nullopt);
      if (!c.Trusted()) {
        EXPECT_EQ(error, "cannot read the settings file " + file.string() +
                             ": the settings folder cannot be used: " + reason);
      }
      EXPECT_EQ(kv::platform::UpdateRegistry(file, [](RegistryTree& t) { return t.SetValue("K", "", "mine"); }, &error),
                c.Trusted())
          << error;
      // Saving a fresh tree is refused in the same folders, and the planted file keeps its bytes.
      EXPECT_EQ(kv::platform::SaveRegistry(file, RegistryTree(), &error), c.Trusted()) << error;
      if (!c.Trusted()) {
        EXPECT_EQ(error, "the settings folder cannot be used: " + reason);
        EXPECT_EQ(ReadFile(file), planted);
      }
    }
  }
}

}  // namespace
