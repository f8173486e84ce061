// Windows profile files: reading files written by other programs, editing them in place
// without disturbing what is not edited, and the files on disk.
#include "platform/ini_file.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/file_lock.h"
#include "platform/testing/other_users.h"
#include "platform/testing/temp_dir.h"
#include "platform/user_accounts.h"

namespace {

using kv::platform::IniFile;
using kv::platform::testing::ScopedEnv;
using kv::platform::testing::TempDir;

std::string Read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// As an editor on Windows leaves it: CRLF, blanks around '=', comments, a key twice,
// quoted values, GBK text (a section name whose second byte is ']'), no final line end.
const std::string kWindowsFile =
    "; written by hand\r\n"
    "[CONFIG]\r\n"
    "  VirtualCardPath =  C:\\card\\KV520.kvfs  \r\n"
    "FileID=0001\r\n"
    "fileid=0002\r\n"
    "Quoted=\"  spaced  \"\r\n"
    "Single='x'\r\n"
    "Half=\"x\r\n"
    "RealCard=12abc\r\n"
    "Negative=-3\r\n"
    "Huge=99999999999\r\n"
    "Empty=\r\n"
    "not a key line\r\n"
    "# CardPassword=commented\r\n"
    "\r\n"
    "[Unknown Tool]\r\n"
    "Path=D:\\\xD6\xD0\xCE\xC4\\x\r\n"
    "[\xB1]\xC4\xDA]\r\n"
    "\xC3\xFB=\xD6\xB5\r\n"
    "[config]\r\n"
    "Later=ignored, the first CONFIG counts";

TEST(IniFile, ReadsAFileWrittenOnWindows) {
  const IniFile ini(kWindowsFile);
  struct Case {
    const char* section;
    const char* key;
    std::optional<std::string> value;  // as written
    std::string string;                // GetPrivateProfileString with fallback "-"
  };
  const Case cases[] = {
      {"config", "virtualcardpath", "C:\\card\\KV520.kvfs", "C:\\card\\KV520.kvfs"},
      {"CONFIG", "FILEID", "0001", "0001"},  // the first of two
      {"Config", "Quoted", "\"  spaced  \"", "  spaced  "},
      {"CONFIG", "Single", "'x'", "x"},
      {"CONFIG", "Half", "\"x", "\"x"},
      {"CONFIG", "Empty", "", ""},
      {"CONFIG", "CardPassword", std::nullopt, "-"},  // commented out
      {"CONFIG", "not a key line", std::nullopt, "-"},
      {"CONFIG", "Later", std::nullopt, "-"},
      {"unknown tool", "PATH", "D:\\\xD6\xD0\xCE\xC4\\x", "D:\\\xD6\xD0\xCE\xC4\\x"},
      {"\xB1]\xC4\xDA", "\xC3\xFB", "\xD6\xB5", "\xD6\xB5"},
      {"Missing", "FileID", std::nullopt, "-"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ini.Value(c.section, c.key), c.value) << c.section << "/" << c.key;
    EXPECT_EQ(ini.GetString(c.section, c.key, "-"), c.string) << c.section << "/" << c.key;
  }
  EXPECT_EQ(ini.GetInt("CONFIG", "RealCard", 7), 12u);
  EXPECT_EQ(ini.GetInt("CONFIG", "Negative", 7), 0u);
  EXPECT_EQ(ini.GetInt("CONFIG", "Huge", 7), 4294967295u);
  EXPECT_EQ(ini.GetInt("CONFIG", "Empty", 7), 0u);
  EXPECT_EQ(ini.GetInt("CONFIG", "Missing", 7), 7u);

  EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"CONFIG", "Unknown Tool", "\xB1]\xC4\xDA"}));
  EXPECT_EQ(ini.Keys("config"), (std::vector<std::string>{"VirtualCardPath", "FileID", "Quoted", "Single", "Half",
                                                          "RealCard", "Negative", "Huge", "Empty"}));
  EXPECT_TRUE(ini.Keys("Missing").empty());
  EXPECT_EQ(ini.Text(), kWindowsFile);  // read as bytes, given back as bytes
}

TEST(IniFile, KeysBeforeAnySectionFormTheUnnamedSection) {
  const IniFile ini("# state\nimage=a.kvfs\n[tries]\n3F00=1 2 3 4\n");
  EXPECT_EQ(ini.Value("", "image"), "a.kvfs");
  EXPECT_EQ(ini.Value("tries", "3F00"), "1 2 3 4");
  EXPECT_EQ(ini.Value("", "3F00"), std::nullopt);
  EXPECT_EQ(ini.Sections(), std::vector<std::string>{"tries"});

  IniFile plain;
  ASSERT_TRUE(plain.SetString("", "b", "2"));
  ASSERT_TRUE(plain.SetString("", "a", "1"));
  EXPECT_EQ(plain.Text(), "b=2\na=1\n");
}

TEST(IniFile, RewritingChangesOnlyWhatIsEdited) {
  IniFile ini(kWindowsFile);
  ASSERT_TRUE(ini.SetString("config", "FILEID", "0A0B"));      // the first of the two
  ASSERT_TRUE(ini.SetString("CONFIG", "VirtualCardPath", ""));  // keeps key spelling and blanks
  ASSERT_TRUE(ini.SetString("Config", "CardPassword", "864209753"));  // after the last key
  ASSERT_TRUE(ini.SetString("New", "RealCard", "1"));           // a new section at the end
  std::string expected = kWindowsFile;
  const auto replace = [&](const std::string& from, const std::string& to) {
    const size_t at = expected.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    expected.replace(at, from.size(), to);
  };
  replace("FileID=0001\r\n", "FileID=0A0B\r\n");
  replace("  VirtualCardPath =  C:\\card\\KV520.kvfs  \r\n", "  VirtualCardPath =  \r\n");
  replace("Empty=\r\n", "Empty=\r\nCardPassword=864209753\r\n");
  expected += "\r\n\r\n[New]\r\nRealCard=1\r\n";
  EXPECT_EQ(ini.Text(), expected);
  EXPECT_EQ(IniFile(ini.Text()).GetString("CONFIG", "fileid", ""), "0A0B");
}

TEST(IniFile, NewLinesFollowTheFileOrLf) {
  IniFile lf("[A]\nx=1\n\n[B]\ny=2");
  ASSERT_TRUE(lf.SetString("A", "z", "3"));
  ASSERT_TRUE(lf.SetString("B", "w", "4"));
  EXPECT_EQ(lf.Text(), "[A]\nx=1\nz=3\n\n[B]\ny=2\nw=4\n");

  IniFile headerOnly("[A]\r\n; nothing yet\r\n");
  ASSERT_TRUE(headerOnly.SetString("a", "k", "v"));
  EXPECT_EQ(headerOnly.Text(), "[A]\r\nk=v\r\n; nothing yet\r\n");

  IniFile empty;
  ASSERT_TRUE(empty.SetString("C51", "TDRV0", "BIN\\Benchcore.dll(\"KV520 Simulator\")"));
  EXPECT_EQ(empty.Text(), "[C51]\nTDRV0=BIN\\Benchcore.dll(\"KV520 Simulator\")\n");
  EXPECT_EQ(empty.GetString("c51", "tdrv0", ""), "BIN\\Benchcore.dll(\"KV520 Simulator\")");

  // A last line ending in a lone CR keeps it: the line end added after it is not a LF
  // that would turn the CR into half of a CRLF.
  IniFile loneCr("[A]\nk=\r");
  ASSERT_TRUE(loneCr.SetString("B", "x", "1"));
  EXPECT_EQ(IniFile(loneCr.Text()).Value("A", "k"), "\r");
  EXPECT_EQ(IniFile(loneCr.Text()).Value("B", "x"), "1");
}

TEST(IniFile, DeletesKeysAndSections) {
  IniFile ini("top=1\n[A]\nx=1\nX=2\ny=3\n[b]\nz=4\n[a]\nx=5\n");
  EXPECT_TRUE(ini.DeleteKey("a", "x"));  // every line of it
  EXPECT_FALSE(ini.DeleteKey("a", "x"));
  EXPECT_EQ(ini.Text(), "top=1\n[A]\ny=3\n[b]\nz=4\n[a]\n");
  EXPECT_TRUE(ini.DeleteSection("A"));  // both of its headers
  EXPECT_EQ(ini.Text(), "top=1\n[b]\nz=4\n");
  EXPECT_FALSE(ini.DeleteSection("A"));
  EXPECT_TRUE(ini.DeleteSection(""));
  EXPECT_EQ(ini.Text(), "[b]\nz=4\n");
  EXPECT_FALSE(ini.HasSection(""));
}

TEST(IniFile, ListingsNameEachSectionAndKeyOnceAsFirstWritten) {
  const IniFile ini("k=0\n[B]\nx=1\n X = 2\n[b]\ny=3\n[ A ]\nz=4\n[a]\n[]\nw=5\n[C]\nv=6\nV=7\nu=8\n");
  EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"B", "A", "", "C"}));
  // Only a section's first block is read, as its first value is.
  EXPECT_EQ(ini.Keys("b"), std::vector<std::string>{"x"});
  EXPECT_EQ(ini.Keys(""), std::vector<std::string>{"k"});
  using Entries = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(ini.Entries("c"), (Entries{{"v", "6"}, {"u", "8"}}));
  for (const std::string& section : ini.Sections())
    for (const auto& [key, value] : ini.Entries(section)) EXPECT_EQ(ini.Value(section, key), value) << key;
}

TEST(IniFile, AddsAndDeletesManySectionsInOnePass) {
  IniFile ini("[A]\nx=1");
  EXPECT_FALSE(ini.AddSections({"D", "E\nF"}));  // none, when one cannot be held
  EXPECT_EQ(ini.Text(), "[A]\nx=1");
  EXPECT_TRUE(ini.AddSections({"a", "B", "b", "", "C"}));
  EXPECT_EQ(ini.Text(), "[A]\nx=1\n\n[B]\n\n[C]\n");

  IniFile many("top=1\n[T1]\na=1\n[U]\nb=2\n[t2]\n[T1]\nc=3\n");
  const auto twoLetters = [](std::string_view name) { return name.size() == 2; };
  EXPECT_TRUE(many.DeleteSections(twoLetters));  // every block of each
  EXPECT_EQ(many.Text(), "top=1\n[U]\nb=2\n");
  EXPECT_FALSE(many.DeleteSections(twoLetters));
  EXPECT_TRUE(many.DeleteSections([](std::string_view name) { return name.empty(); }));
  EXPECT_EQ(many.Text(), "[U]\nb=2\n");
}

TEST(IniFile, RefusesWhatTheFormatCannotHold) {
  struct Case {
    std::string section, key, value;
  };
  const Case cases[] = {
      {"A\nB", "k", "v"}, {" A", "k", "v"}, {"A\t", "k", "v"},         {"A", "", "v"},
      {"A", "k=1", "v"},  {"A", "[k", "v"}, {"A", ";k", "v"},          {"A", "#k", "v"},
      {"A", "k ", "v"},   {"A", "k", "v\r\nInjected=1"}, {"A", "k", std::string("v\0w", 3)},
  };
  for (const Case& c : cases) {
    IniFile ini("[A]\nk=old\n");
    EXPECT_FALSE(ini.SetString(c.section, c.key, c.value)) << c.section << "/" << c.key << "/" << c.value;
    EXPECT_EQ(ini.Text(), "[A]\nk=old\n");
  }
}

TEST(IniFile, LinesTellStrictReadersWhatEachLineIs) {
  const IniFile ini("a=1\n; c\n\n[S]\nbroken\n[half\nk = v \n");
  using K = IniFile::LineKind;
  const std::vector<IniFile::Line> lines = ini.Lines();
  ASSERT_EQ(lines.size(), 7u);
  const K kinds[] = {K::Entry, K::Comment, K::Blank, K::Section, K::Other, K::Other, K::Entry};
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].kind, kinds[i]) << i;
    EXPECT_EQ(lines[i].number, i + 1);
  }
  EXPECT_EQ(lines[0].section, "");
  EXPECT_EQ(lines[6].section, "S");
  EXPECT_EQ(lines[6].key, "k");
  EXPECT_EQ(lines[6].value, "v");
}

class ProfileFile : public ::testing::Test {
 protected:
  TempDir temp;
  std::filesystem::path file = temp.Path() / "KV520.ini";
};

TEST_F(ProfileFile, MissingFileGivesDefaultsAndWritingCreatesAPrivateFile) {
  EXPECT_EQ(kv::platform::GetProfileString(file, "CONFIG", "FilePath", "\\"), "\\");
  EXPECT_EQ(kv::platform::GetProfileInt(file, "CONFIG", "RealCard", 0), 0u);
  std::string error;
  ASSERT_TRUE(kv::platform::WriteProfileString(file, "CONFIG", "RealCard", "2", &error)) << error;
  EXPECT_EQ(kv::platform::GetProfileInt(file, "config", "realcard", 0), 2u);
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  EXPECT_FALSE(kv::platform::WriteProfileString(file, "CONFIG", "Bad\nKey", "x", &error));
  EXPECT_NE(error.find("Bad"), std::string::npos) << error;
  EXPECT_EQ(Read(file), "[CONFIG]\nRealCard=2\n");
}

// Another program (one that ignores the lock) puts a file of its own at the name while an
// update has the file read: the update writes into neither file and says why. A file
// grown far beyond any settings file (sparse: no disk is used) is refused before it is read.
TEST_F(ProfileFile, AnUpdateSavesOnlyIntoTheFileItReadAndReadsNoHugeFile) {
  const std::filesystem::path away = temp.Path() / "moved.ini";
  std::ofstream(file) << "[CONFIG]\nRealCard=1\n";
  for (const auto content : {kv::platform::IniContent::Settings, kv::platform::IniContent::Shared}) {
    std::string error;
    EXPECT_FALSE(kv::platform::UpdateIniFile(
        file, content,
        [&](IniFile& ini) {
          std::filesystem::rename(file, away);
          std::ofstream(file) << "[OTHER]\n";
          return ini.SetString("CONFIG", "RealCard", "2");
        },
        &error));
    EXPECT_EQ(error, "cannot open " + file.string() +
                         " for writing: it is no longer the file that was read: another file, of " +
                         kv::platform::UserText(::geteuid()) +
                         ", has been put at its name since, so nothing was written");
    EXPECT_EQ(Read(file), "[OTHER]\n");
    EXPECT_EQ(Read(away), "[CONFIG]\nRealCard=1\n");
    std::filesystem::rename(away, file);
  }

  ASSERT_EQ(::truncate(file.c_str(), off_t{3} << 30), 0);
  std::string error;
  EXPECT_FALSE(kv::platform::LoadIniFile(file, &error));
  EXPECT_EQ(error, "cannot read " + file.string() +
                       ": it is 3221225472 bytes long, more than the 1048576 bytes such a file holds");
  EXPECT_FALSE(kv::platform::WriteProfileString(file, "CONFIG", "RealCard", "3", &error));
  EXPECT_EQ(std::filesystem::file_size(file), uintmax_t{3} << 30);
}

// A change that would make the file longer than the kit reads back (a file of 1 MiB, or a
// sparse one of that length) is refused before anything is written, and says why.
TEST_F(ProfileFile, AChangeThatWouldOutgrowTheBoundIsRefusedBeforeAnythingIsWritten) {
  const std::string full = "[CONFIG]\n" + std::string(kv::platform::kLargestIniFile - 9, ';');
  for (const bool sparse : {false, true}) {
    SCOPED_TRACE(sparse ? "sparse" : "a long comment");
    std::filesystem::remove(file);
    if (sparse) {
      std::ofstream(file) << "";
      ASSERT_EQ(::truncate(file.c_str(), static_cast<off_t>(kv::platform::kLargestIniFile)), 0);
    } else {
      std::ofstream(file, std::ios::binary) << full;
    }
    const std::string before = Read(file);
    std::string error;
    EXPECT_FALSE(kv::platform::WriteProfileString(file, "CONFIG", "RealCard", "2", &error));
    EXPECT_TRUE(error.starts_with("cannot write " + file.string() + ": the changed file would be 10485")) << error;
    EXPECT_TRUE(error.ends_with(" bytes long, more than the 1048576 bytes such a file holds; it is left as it is"))
        << error;
    EXPECT_EQ(Read(file), before);
    EXPECT_TRUE(kv::platform::LoadIniFile(file)) << "still read";
  }
}

TEST_F(ProfileFile, UpdatesKeepForeignBytesAndWriteOnlyRealChanges) {
  std::ofstream(file, std::ios::binary) << kWindowsFile;
  ::chmod(file.c_str(), 0644);
  ASSERT_TRUE(kv::platform::WriteProfileString(file, "CONFIG", "FileID", "0001"));  // as it is
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  ASSERT_TRUE(kv::platform::WriteProfileString(file, "CONFIG", "FileID", "0001"));
  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);  // nothing rewritten

  ASSERT_TRUE(kv::platform::WriteProfileString(file, "Unknown Tool", "Path", "E:\\"));
  const std::string text = Read(file);
  EXPECT_EQ(text.substr(0, text.find("[Unknown Tool]")), kWindowsFile.substr(0, kWindowsFile.find("[Unknown Tool]")));
  EXPECT_NE(text.find("[\xB1]\xC4\xDA]\r\n\xC3\xFB=\xD6\xB5\r\n"), std::string::npos);
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 0777, 0644u);

  EXPECT_FALSE(kv::platform::UpdateIniFile(file, kv::platform::IniContent::Settings, [](IniFile& ini) {
    ini.DeleteSection("CONFIG");
    return false;
  }));
  EXPECT_EQ(Read(file), text);  // an edit that gives up writes nothing
}

// "<prefix><n>", a name per writer and round.
std::string Numbered(const char* prefix, int n) {
  std::string name = prefix;
  name += std::to_string(n);
  return name;
}

TEST_F(ProfileFile, ConcurrentWritersLoseNoChange) {
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i)
        EXPECT_TRUE(kv::platform::WriteProfileString(file, Numbered("S", t), Numbered("k", i), "v"));
    });
  for (auto& w : writers) w.join();
  const std::optional<IniFile> ini = kv::platform::LoadIniFile(file);
  ASSERT_TRUE(ini);
  for (int t = 0; t < 4; ++t) EXPECT_EQ(ini->Keys(Numbered("S", t)).size(), 25u) << t;
}

// The colleague's Tools.ini (0664, some pages long) in a folder the group shares (2775):
// six programs of the victim, who rewrite it in place, and six of the colleague, who
// replace it, each add ten keys at once, while programs of both read it again and again.
// No change is lost, no read sees a half-written file (every line whole, the other
// section as it was, which each new key moves), and the file ends the colleague's, of the
// group and 0664, with nothing left beside it.
TEST(SharedIniFile, ManyWritersOfTwoUsersLoseNoChangeAndNoReadIsHalfWritten) {
  using kv::platform::testing::kColleague;
  using kv::platform::testing::kShared;
  using kv::platform::testing::kVictim;
  if (!kv::platform::testing::IsRoot()) GTEST_SKIP() << kv::platform::testing::kRootNeeded;
  ScopedEnv limit(kv::platform::kLockTimeoutVariable, "60000");  // a slow machine is no failure here
  TempDir temp;
  const auto keil = kv::platform::testing::MakeGroupFolder(temp.Path(), "Keil", 02775);
  const auto ini = keil / "TOOLS.INI", done = temp.Path() / "done";
  std::string other = "[OTHER]\r\n";
  for (int line = 0; line < 2000; ++line)
    other.append("P").append(std::to_string(line)).append("=").append(24, 'x').append("\r\n");
  std::ofstream(ini, std::ios::binary) << "[C51]\r\n" << other;
  ASSERT_EQ(::chown(ini.c_str(), kColleague, kShared), 0);
  ASSERT_EQ(::chmod(ini.c_str(), 0664), 0);
  constexpr int kWriters = 6, kUpdates = 10, kReaders = 3;
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  // Each child's exit code: 0, or how many of its updates failed or reads were half written.
  const auto child = [&](uid_t user, const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(start[1]);
      char go = 0;
      if (!kv::platform::testing::BecomeUser(user, user, {user, kShared}) || ::read(start[0], &go, 1) != 1) ::_exit(100);
      ::_exit(body());
    }
    return pid;
  };
  std::vector<pid_t> writers, readers;
  for (const uid_t user : {kVictim, kColleague}) {
    for (int w = 0; w < kWriters; ++w) {
      writers.push_back(child(user, [&, user, w] {
        int failed = 0;
        for (int k = 0; k < kUpdates; ++k) {
          std::string key = "K";
          key.append(std::to_string(user)).append("_").append(std::to_string(w)).append("_").append(std::to_string(k));
          std::string error;
          if (!kv::platform::UpdateIniFile(
                  ini, kv::platform::IniContent::Shared, [&](IniFile& f) { return f.SetString("C51", key, "v"); },
                  &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            ++failed;
          }
        }
        return failed;
      }));
    }
    for (int r = 0; r < kReaders; ++r) {
      readers.push_back(child(user, [&] {
        int bad = 0;
        while (!std::filesystem::exists(done) && bad < 50) {
          std::string error;
          const std::optional<IniFile> read = kv::platform::LoadIniFile(ini, &error);
          const std::string text = read ? read->Text() : std::string();
          const size_t keys = text.find("[OTHER]");
          bool whole = text.starts_with("[C51]\r\n") && keys != std::string::npos &&
                       text.compare(keys, std::string::npos, other) == 0;
          for (size_t at = 7; whole && at < keys;) {
            const size_t end = text.find("\r\n", at);
            whole = end < keys && text[at] == 'K' && text.compare(end - 2, 2, "=v") == 0;
            at = end + 2;
          }
          if (!whole) std::fprintf(stderr, "a half-written read (%s) of %zu bytes\n", error.c_str(), text.size());
          bad += whole ? 0 : 1;
        }
        return bad;
      }));
    }
  }
  ::close(start[0]);
  ASSERT_EQ(::write(start[1], std::string(writers.size() + readers.size(), 'g').data(), writers.size() + readers.size()),
            static_cast<ssize_t>(writers.size() + readers.size()));
  ::close(start[1]);
  for (const pid_t pid : writers) EXPECT_EQ(kv::platform::testing::WaitForChild(pid), 0) << "updates failed";
  std::ofstream(done) << "";
  for (const pid_t pid : readers) EXPECT_EQ(kv::platform::testing::WaitForChild(pid), 0) << "half-written reads";
  const std::optional<IniFile> last = kv::platform::LoadIniFile(ini);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->Keys("C51").size(), size_t{2 * kWriters * kUpdates});
  struct stat info {};
  ASSERT_EQ(::stat(ini.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, kColleague);
  EXPECT_EQ(info.st_gid, kShared);
  EXPECT_EQ(info.st_mode & 07777, 0664u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(keil), {}), 1);
}

TEST_F(ProfileFile, UnreadableFilesAreReportedAndNotReplaced) {
  std::filesystem::create_directory(file);  // a folder where the file should be
  std::string error;
  EXPECT_FALSE(kv::platform::LoadIniFile(file, &error));
  EXPECT_NE(error.find(file.string()), std::string::npos) << error;
  EXPECT_EQ(kv::platform::GetProfileString(file, "CONFIG", "FileID", "0001"), "0001");
  EXPECT_FALSE(kv::platform::WriteProfileString(file, "CONFIG", "FileID", "0002", &error));
  EXPECT_TRUE(std::filesystem::is_directory(file));
  const std::filesystem::path folder = file.parent_path() / "";  // a folder, by its trailing separator
  EXPECT_FALSE(kv::platform::WriteProfileString(folder, "CONFIG", "FileID", "0002", &error));
  EXPECT_EQ(error, "cannot read " + folder.string() + ": Is a directory");
}

}  // namespace
