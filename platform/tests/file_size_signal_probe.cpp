// A program of the kit for file_size_signal_test: it starts with SIGXFSZ as its first
// argument says ("default" or "ignored"), saves a file into the folder of its second
// argument as the kit's programs do, then starts "reporter" from PATH through each of the
// kit's ways of starting a program (xdg-open, also from PATH, for the shell's), each with
// the way's name as its argument. It prints whether it ignores SIGXFSZ itself after the save.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/atomic_file.h"
#include "platform/shell.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::signal(SIGXFSZ, std::strcmp(argv[1], "ignored") == 0 ? SIG_IGN : SIG_DFL);
  if (!kv::platform::WriteFileAtomically(std::filesystem::path(argv[2]) / "saved", "content")) return 3;
  struct sigaction now {};
  sigaction(SIGXFSZ, nullptr, &now);
  std::printf("%s\n", now.sa_handler == SIG_IGN ? "ignored" : "default");
  using kv::platform::ProgramOutputTo;
  const bool started = kv::platform::RunProgram({"reporter", "run"}) == 0 &&
                       kv::platform::RunProgram({"reporter", "quiet"}, ProgramOutputTo::Nowhere) == 0 &&
                       kv::platform::ProgramOutput({"reporter", "output"}).has_value() &&
                       kv::platform::ShellOpen("shell") && kv::platform::ShellOpenInBackground("background");
  return started ? 0 : 4;
}
