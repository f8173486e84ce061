// benchhost: plays the debugger IDE for the Benchcore debug driver, from a script or
// interactively.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <utility>

#include <ext/stdio_filebuf.h>

#include "benchcore/driver_settings.h"
#include "benchhost/bench_session.h"
#include "platform/command_line.h"
#include "platform/program_file.h"
#include "platform/unique_fd.h"

namespace {

const char* const kUsage =
    "Usage: benchhost [--driver <libbenchcore.so>] [--card <image.kvfs>] [--folder <path>]\n"
    "                 [--options <text>] [--script <file>] [--windows | --no-windows]\n"
    "\n"
    "Runs and debugs an 8051 token program on the simulated KV520 the way the IDE does: it\n"
    "loads the Benchcore debug driver, hands it the IDE's items, initialises it and then runs\n"
    "commands from the script file, or from the terminal when there is none. The program's\n"
    "card-OS calls work on a virtual card, an image file made with Cardshelf or the image\n"
    "library; _exit saves the card back to that file.\n"
    "\n"
    "  --driver   the driver library (default: libbenchcore.so beside benchhost, in ../lib,\n"
    "             or in the build tree)\n"
    "  --card     the virtual card's image: written as VirtualCardPath into the driver's\n"
    "             settings file before the driver starts, as the setup dialog does\n"
    "  --folder   the program's folder in the image (FilePath), likewise.\n"
    "             Both are checked first: an image that cannot be read, a folder the image\n"
    "             does not have, or a path longer than the 499 bytes a setting holds\n"
    "             is refused (status 2) and nothing is written.\n"
    "  --options  the target option text handed to EnumUv351 (\"-S1 -B115200 -O1792\")\n"
    "  --script   run the commands of this file; each is echoed after \"> \", and the first\n"
    "             failing command ends the session with status 1: a wrong command, or one\n"
    "             the driver reports as failed (initialise, reset, a flash download, a\n"
    "             program whose _exit could not save the virtual card). Without --script\n"
    "             the commands come on standard input, from a pipe or a file just the same;\n"
    "             typed at a terminal, a failing command does not end the session, but the\n"
    "             exit status is 1 all the same\n"
    "  --windows  the driver shows its own dialog windows (the default without a script when\n"
    "             a display is there); --no-windows: benchhost answers them (`answer`)\n"
    "  -h, --help this help; --version: the version of the KV520 developer kit\n"
    "\n"
    "The driver keeps its settings in $XDG_CONFIG_HOME/kv520/KV520.ini (~/.config/kv520);\n"
    "its first load there creates the file and an empty image KV520.kvfs beside it.\n"
    "\n"
    "Exit status: 0 when the session ran to its end; 1 when a command failed;\n"
    "2 when an option was refused or the driver, the script or the settings file could not\n"
    "be used.\n"
    "\n"
    "The driver is started before the first command other than `answer`, so that a script can\n"
    "answer the dialogs of the start (the virtual-card check) with leading `answer` lines.\n"
    "\n"
    "Everything the driver tells the host is shown as a line: output lines, posted messages,\n"
    "progress, register-view registration, commands, and the dialogs with the answers given.\n"
    "\n"
    "Example: debug the example token program\n"
    "  answer input ok 0x41 0x42     # the input data asked at the first reset\n"
    "  load hello_token.ihx\n"
    "  reset\n"
    "  bp 0x0249                     # _main, from hello_token.map\n"
    "  go\n"
    "  regs\n"
    "  go                            # on to _exit: the response dialog and the stop\n"
    "\n";

// The driver beside benchhost, in ../lib of an installed kit, or in the build tree's
// benchcore/agdi beside benchcore/benchhost; the first that exists, else the plain name for
// the loader's own search.
std::string DefaultDriver() {
  const std::filesystem::path self = kv::platform::RunningProgramFile();
  if (!self.empty()) {
    const std::filesystem::path folder = self.parent_path();
    std::error_code error;
    for (const auto& candidate : {folder / "libbenchcore.so", folder / ".." / "lib" / "libbenchcore.so",
                                  folder / ".." / "agdi" / "libbenchcore.so"}) {
      if (std::filesystem::exists(candidate, error)) return candidate.lexically_normal().string();
    }
  }
  return "libbenchcore.so";
}

// Why --card cannot be written into the settings: a path longer than a setting holds, or
// a file that cannot be read as an image. Empty when it can.
std::string CheckCardOption(const std::string& cardPath) {
  if (std::string why = benchcore::CheckSettingText(benchcore::kVirtualCardPathKey, cardPath); !why.empty()) {
    return "--card " + cardPath + ": " + why;
  }
  if (std::string why = benchcore::ExplainCardProblem(cardPath); !why.empty()) return "--card: " + why;
  return {};
}

// Why --folder cannot be written into the settings: longer than a setting holds, or not a
// folder of the image `cardPath`. Empty when it can.
std::string CheckFolderOption(const std::string& cardPath, const std::string& folder) {
  if (std::string why = benchcore::CheckSettingText(benchcore::kFilePathKey, folder); !why.empty()) {
    return "--folder: " + why;
  }
  if (std::string why = benchcore::ExplainCardProblem(cardPath, folder); !why.empty()) {
    return "--folder " + folder + ": " + why;
  }
  return {};
}

// The line of a refused --card or --folder; nothing has been written.
int Refuse(const std::string& why) {
  std::cerr << "benchhost: " << why << "; the settings file " << benchcore::GetSettingsFilePath()
            << " is left as it is\n";
  return 2;
}

// Writes --card and --folder into the settings as the setup dialog would, before the
// driver reads them at its start. The folder is checked in the card it will be used with
// (the one given, else the one the settings name). Only the keys given change, under the
// file's lock: another program changing other keys at the same time keeps its change.
// Settings that name no card yet get the first-run keys with the card given, so that the
// driver's first load makes no default image that nothing uses. The exit status when
// they cannot be written.
std::optional<int> WriteOptions(const std::optional<std::string>& cardPath, const std::optional<std::string>& folder) {
  if (folder) {
    const std::string refused = CheckFolderOption(cardPath.value_or(benchcore::ReadVirtualCardPath()), *folder);
    if (!refused.empty()) return Refuse(refused);
  }
  const auto change = [&](benchcore::DriverSettings& settings) {
    if (cardPath) settings.VirtualCardPath = *cardPath;
    if (folder) settings.FilePath = *folder;
  };
  std::string error;
  if ((cardPath && !benchcore::InitDefaultSettings(*cardPath, &error)) || !benchcore::UpdateSettings(change, &error)) {
    std::cerr << "benchhost: cannot write the settings file " << benchcore::GetSettingsFilePath() << ": " << error
              << "\n";
    return 2;
  }
  return std::nullopt;
}

// The script file open for reading, or nothing with the reason in `why`. It is read line
// by line as the session goes, so a pipe serves as well as a file (`--script <(...)`); a
// folder, which would read as an empty script, is refused.
kv::platform::UniqueFd OpenScript(const std::string& path, std::string& why) {
  kv::platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  struct stat info {};
  if (!fd || ::fstat(fd.Get(), &info) != 0) {
    why = std::strerror(errno);
    return {};
  }
  if (S_ISDIR(info.st_mode)) {
    why = std::strerror(EISDIR);
    return {};
  }
  return fd;
}

}  // namespace

int main(int argc, char** argv) {
  std::string driverPath;
  std::string scriptPath;
  std::string options;
  std::optional<bool> windows;
  std::optional<std::string> card;
  std::optional<std::string> folder;
  // The options, and what each one's value is.
  constexpr kv::platform::CommandLineOption kOptions[] = {
      {"--driver", "a file"}, {"--script", "a file"}, {"--card", "an image file"},
      {"--folder", "a folder of the image"}, {"--options", "a text"}, {"--windows", ""}, {"--no-windows", ""}};
  const kv::platform::CommandLine line(argc, argv, kOptions);
  if (const auto status = line.Answer("benchhost", std::string(kUsage) + benchhost::kCommandHelp)) return *status;
  for (const auto& [arg, value] : line.Given()) {
    if (arg == "--windows" || arg == "--no-windows") windows = arg == "--windows";
    if (arg == "--driver") driverPath = value;
    if (arg == "--script") scriptPath = value;
    if (arg == "--card") card = value;
    if (arg == "--folder") folder = value;
    if (arg == "--options") options = value;
  }
  if (driverPath.empty()) driverPath = DefaultDriver();

  std::optional<__gnu_cxx::stdio_filebuf<char>> scriptFile;
  std::istream script(nullptr);
  if (!scriptPath.empty()) {
    std::string why;
    kv::platform::UniqueFd opened = OpenScript(scriptPath, why);
    if (!opened) {
      std::cerr << "benchhost: cannot read the script " << scriptPath << ": " << why << "\n";
      return 2;
    }
    script.rdbuf(&scriptFile.emplace(opened.Release(), std::ios::in));
  }
  // A card the driver could not use is refused before the driver is loaded: its first
  // load in a new settings folder would already write the first-run settings, and make a
  // default image unless the settings name the card first.
  std::optional<std::string> cardPath;
  if (card) {
    std::error_code error;  // a relative path in a folder removed since has no absolute one
    cardPath = std::filesystem::absolute(*card, error).string();
    if (error) return Refuse("--card " + *card + ": cannot name it from the current folder: " + error.message());
  }
  if (cardPath) {
    if (const std::string refused = CheckCardOption(*cardPath); !refused.empty()) return Refuse(refused);
    if (const auto status = WriteOptions(cardPath, folder)) return *status;
  }
  std::string error;
  auto library = benchhost::CDriverLibrary::Open(driverPath, error);
  if (!library) {
    std::cerr << "benchhost: " << error << "\n";
    return 2;
  }
  // Without a card, the folder is checked in the card of the settings, which the driver's
  // first load has just named.
  if (!cardPath && folder) {
    if (const auto status = WriteOptions(cardPath, folder)) return *status;
  }

  {
    benchhost::CBenchSession session(
        library->Exports(), [](const std::string& line) { std::cout << line << "\n" << std::flush; }, options);
    const bool interactive = scriptPath.empty();
    const bool display = std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
    if (windows.value_or(interactive && display)) session.LeaveDialogsToDriver();
    // Commands typed at a terminal go on after one fails, so that the person can type it
    // again; the exit status still says that one failed. Commands from a script file or
    // from a pipe end at the first that fails, as a script does.
    const bool terminal = interactive && ::isatty(STDIN_FILENO);
    std::istream& in = interactive ? std::cin : script;
    std::string line;
    bool failed = false;
    while (!session.QuitRequested()) {
      if (terminal) std::cout << "benchhost> " << std::flush;
      if (!std::getline(in, line)) break;
      if (!interactive && !line.empty() && line[0] != '#') std::cout << "> " << line << "\n";
      if (!session.Execute(line)) {
        failed = true;
        if (!terminal) return 1;
      }
    }
    if (!session.EnsureStarted()) return 1;
    if (failed) return 1;
  }
  return 0;
}
