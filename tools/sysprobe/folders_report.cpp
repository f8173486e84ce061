// The folder lines: where the system is installed and where its shared libraries are.
#include <dlfcn.h>
#include <link.h>
#include <gnu/libc-version.h>

#include "sysprobe/system_sections.h"

namespace kv::sysprobe {

SystemFolders LiveSystemFolders() {
  SystemFolders folders{"/", ""};
  Dl_info info{};
  // The folder of the C library: the system's library folder (for example
  // /lib/x86_64-linux-gnu), as the system folder holds a Windows system's libraries.
  if (::dladdr(reinterpret_cast<void*>(&::gnu_get_libc_version), &info) != 0 && info.dli_fname != nullptr)
    folders.system = std::filesystem::path(info.dli_fname).parent_path().string();
  return folders;
}

void GetWindowsDirReport(std::string& out, const SystemFolders& folders) {
  out = "Windows目录:\t" + folders.windows + "\r\n";
}

void GetSystemDirReport(std::string& out, const SystemFolders& folders) {
  out = "系统目录:\t" + folders.system + "\r\n";
}

}  // namespace kv::sysprobe
