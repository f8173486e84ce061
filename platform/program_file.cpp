// The running program's file, read from /proc.
#include "platform/program_file.h"

#include <system_error>

namespace kv::platform {

std::filesystem::path RunningProgramFile() {
  std::error_code error;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return program;
}

}  // namespace kv::platform
