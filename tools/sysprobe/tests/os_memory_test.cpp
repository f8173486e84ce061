// The operating-system line from os-release and the kernel, the memory lines and the
// folder lines.
#include <gtest/gtest.h>

#include "fixture_tree.h"
#include "sysprobe/system_sections.h"

namespace kv::sysprobe {
namespace {

using testing::FixtureCopy;
using testing::FixturePath;

TEST(GetOsReport, NamesDistributionReleaseAndKernel) {
  // The line replaces "old" instead of following it.
  std::string out = "old";
  GetOsReport(out, FixturePath("workstation"));
  // No VARIANT: the empty edition leaves its blanks.
  EXPECT_EQ(out,
            "OS 版本：\tDebian GNU/Linux  12 (bookworm) Version 6.1.0-18-amd64 Build #1 SMP PREEMPT_DYNAMIC Debian "
            "6.1.76-1 (2024-02-01)\r\n\r\n");
}

TEST(ParseOsRelease, ReadsQuotedBareAndEscapedValues) {
  // Lines without "=" and the line with an empty key are dropped, and a key loses its leading
  // blanks. The CR of a CR LF line is not part of the value. Inside double quotes, a backslash
  // escapes the next character. EMPTY is kept with an empty value, which makes six keys in all.
  const auto values = ParseOsRelease(
      "# a comment\n"
      "NAME=Fedora Linux\n"               // a bare value ends at the blank
      "VERSION=\"39 (Workstation Edition)\"\n"
      "VARIANT='Workstation Edition'\r\n"
      "  ID=fedora\n"
      "PRETTY_NAME=\"Say \\\"hi\\\" \\\\ \\$HOME\"\n"
      "BROKEN LINE\n"
      "=nokey\n"
      "EMPTY=\n");
  EXPECT_EQ(values.at("NAME"), "Fedora");
  EXPECT_EQ(values.at("VERSION"), "39 (Workstation Edition)");
  EXPECT_EQ(values.at("VARIANT"), "Workstation Edition");
  EXPECT_EQ(values.at("ID"), "fedora");
  EXPECT_EQ(values.at("PRETTY_NAME"), "Say \"hi\" \\ $HOME");
  EXPECT_EQ(values.at("EMPTY"), "");
  EXPECT_EQ(values.count(""), 0u);
  EXPECT_EQ(values.size(), 6u);
}

TEST(GetOsDescription, FallsBackToUsrLibThenToTheKernelsName) {
  FixtureCopy tree("workstation");
  // With /etc/os-release gone, the description must come from usr/lib/os-release.
  tree.Remove("etc/os-release");
  tree.Write("usr/lib/os-release", "NAME=\"Fedora Linux\"\nVERSION_ID=39\nVARIANT=\"Server Edition\"\n");
  OsDescription os = GetOsDescription(tree.Root());
  EXPECT_EQ(os.name, "Fedora Linux");
  EXPECT_EQ(os.edition, "Server Edition");
  EXPECT_EQ(os.servicePack, "39");  // VERSION_ID when there is no VERSION

  // With both files gone, the name falls back to "Linux" and the version to the kernel release
  // read from the tree.
  tree.Remove("usr");
  os = GetOsDescription(tree.Root());
  EXPECT_EQ(os.name, "Linux");
  EXPECT_EQ(os.edition, "");
  EXPECT_EQ(os.version, "6.1.0-18-amd64");

  std::string out;
  // A root with no files leaves every field empty, so only the separators and the words Version
  // and Build remain.
  GetOsReport(out, "/nonexistent-root");
  EXPECT_EQ(out, "OS 版本：\t   Version  Build \r\n\r\n");
}

TEST(GetMemoryReport, WritesSixLinesInMegabytes) {
  std::string out = "old";
  // 0x7FFFFFFFF000 bytes is 2^47 - 4096, which is 134217727.996 MB and prints rounded as
  // 134217728.00MB.
  GetMemoryReport(out, FixturePath("workstation"), 0x7FFFFFFFF000);
  EXPECT_EQ(out,
            "总的物理内存:\t15921.79MB\r\n"
            "可用物理内存:\t10286.00MB\r\n"
            "总的虚拟内存:\t134217728.00MB\r\n"
            "可用虚拟内存:\t134217216.00MB\r\n"
            "总的分页文件:\t977.00MB\r\n"
            "可用分页文件:\t976.00MB\r\n");
}

TEST(GetMemoryReport, CountsBeyondFourGigabytesAndMissingFigures) {
  FixtureCopy tree("workstation");
  // 8 TiB of memory, no MemAvailable (older kernels: MemFree), no process status.
  tree.Write("proc/meminfo", "MemTotal: 8589934592 kB\nMemFree: 4294967296 kB\nSwapTotal: bogus kB\n");
  tree.Remove("proc/self");
  std::string out;
  GetMemoryReport(out, tree.Root(), 1ull << 32);
  EXPECT_EQ(out,
            "总的物理内存:\t8388608.00MB\r\n"
            "可用物理内存:\t4194304.00MB\r\n"
            "总的虚拟内存:\t4096.00MB\r\n"
            "可用虚拟内存:\t4096.00MB\r\n"
            "总的分页文件:\t0.00MB\r\n"
            "可用分页文件:\t0.00MB\r\n");
}

TEST(FolderReports, NameTheSystemsFolders) {
  // Reads the running system's folders, not a fixture.
  const SystemFolders folders = LiveSystemFolders();
  EXPECT_EQ(folders.windows, "/");
  EXPECT_TRUE(std::filesystem::exists(folders.system + "/libc.so.6")) << folders.system;
  std::string out = "old";
  // Each report takes the folders as a pair and writes one of the two: the Windows line the first,
  // the system line the second.
  GetWindowsDirReport(out, {"/", "/lib/x86_64-linux-gnu"});
  EXPECT_EQ(out, "Windows目录:\t/\r\n");
  GetSystemDirReport(out, {"/", "/lib/x86_64-linux-gnu"});
  EXPECT_EQ(out, "系统目录:\t/lib/x86_64-linux-gnu\r\n");
}

}  // namespace
}  // namespace kv::sysprobe
