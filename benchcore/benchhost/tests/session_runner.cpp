// Running benchhost sessions for the tests.
#include "session_runner.h"

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "vfs/kv520_vfs.h"

namespace benchhost_test {

const char* const kStartLines =
    "EnumUv351 -> 8051\n"
    "register view: 2 groups, 22 items\n"
    "command: U $\\n\n"
    "initialise -> 0\n";

SessionFolder::SessionFolder() { KV520::CKV520Vfs(0).Save(CardPath().c_str()); }

SessionResult SessionFolder::Run(const std::string& script, const std::vector<std::string>& arguments) const {
  const std::string scriptPath = PathOf("session.txt");
  std::ofstream(scriptPath) << script;
  // The driver's settings file lives in the session's folder, never in the user's.
  std::string command = "XDG_CONFIG_HOME='" + PathOf("config") + "' '" + BENCHHOST_PATH + "' --driver '" + BENCHCORE_PATH + "' --script '" +
                        scriptPath + "'";
  const std::vector<std::string> args = arguments.empty() ? std::vector<std::string>{"--card", CardPath()} : arguments;
  for (const std::string& arg : args) command += " '" + arg + "'";
  command += " 2>&1";
  SessionResult result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  const int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

void SessionFolder::WriteSettingsFile(const std::string& keys) const {
  std::filesystem::create_directories(std::filesystem::path(SettingsPath()).parent_path());
  std::ofstream(SettingsPath(), std::ios::binary) << "[CONFIG]\nVirtualCardPath=" << CardPath() << "\n" << keys;
}

std::string WithoutStart(const std::string& output) {
  std::string text = output;
  const size_t at = text.find(kStartLines);
  if (at != std::string::npos) text.erase(at, std::string(kStartLines).size());
  return text;
}

}  // namespace benchhost_test
