// The kit ignores SIGXFSZ while it saves; the programs it starts get the disposition the
// process had before: real children report what they were given.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/shell.h"
#include "platform/testing/temp_dir.h"

namespace kv::platform {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

// The report a started program left: "ignored" or "default", empty while there is none.
std::string Report(const std::filesystem::path& folder, const std::string& way) {
  std::ifstream in(folder / ("report-" + way));
  std::string mask;
  if (!(in >> mask)) return {};
  const unsigned long long ignored = std::stoull(mask, nullptr, 16);
  return (ignored >> (SIGXFSZ - 1) & 1) != 0 ? "ignored" : "default";
}

TEST(FileSizeSignal, ProgramsTheKitStartsGetWhatTheProcessHadBeforeItsSaves) {
  TempDir bin;
  // Writes the shell's own ignored signals (from /proc) to report-<its argument>.
  const std::string script = "#!/bin/sh\nsed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status > \"${0%/*}/report-$1\"\n";
  for (const char* name : {"reporter", "xdg-open"}) {
    std::ofstream(bin.Path() / name) << script;
    std::filesystem::permissions(bin.Path() / name, std::filesystem::perms::owner_all);
  }
  const std::string path = bin.Path().string() + ":/usr/bin:/bin";
  for (const std::string before : {"default", "ignored"}) {
    SCOPED_TRACE("SIGXFSZ before: " + before);
    for (const char* way : {"run", "quiet", "output", "shell", "background"})
      std::filesystem::remove(bin.Path() / ("report-" + std::string(way)));
    TempDir saves;
    const std::optional<std::string> said = [&] {
      ScopedEnv onPath("PATH", path);
      return ProgramOutput({FILE_SIZE_SIGNAL_PROBE, before, saves.Path().string()});
    }();
    ASSERT_TRUE(said) << "the probe failed";
    EXPECT_EQ(*said, "ignored\n") << "the save ignores SIGXFSZ";
    for (const std::string way : {"run", "quiet", "output", "shell", "background"}) {
      // The program started in the background may still be on its way.
      for (int i = 0; i < 1000 && Report(bin.Path(), way).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      EXPECT_EQ(Report(bin.Path(), way), before) << way;
    }
  }
}

}  // namespace
}  // namespace kv::platform
