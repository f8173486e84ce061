// The running program's own file, from which an installed program finds the kit's other
// files (libraries, data) at their places relative to it, whatever the prefix.
#pragma once

#include <filesystem>

namespace kv::platform {

// The absolute path of the running program's executable (/proc/self/exe); empty when the
// system does not tell it.
std::filesystem::path RunningProgramFile();

}  // namespace kv::platform
