// The system sections of the report: operating system, memory, the system's folders,
// board and BIOS, the device library's version and the tokens present. Each operation
// replaces its output text; the readers take the root folder of the system tree.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace kv::sysprobe {

// The facts of the operating-system line; empty when not determined.
struct OsDescription {
  std::string name;          // the distribution's NAME (else the kernel's type)
  std::string edition;       // VARIANT
  std::string servicePack;   // VERSION (else VERSION_ID): the distribution's release
  std::string version;       // the kernel release
  std::string build;         // the kernel build
};

// The variables of an os-release file (shell-style assignments, quoted or not).
std::map<std::string, std::string> ParseOsRelease(const std::string& text);

// From <root>/etc/os-release (else <root>/usr/lib/os-release) and
// <root>/proc/sys/kernel/{ostype,osrelease,version}.
OsDescription GetOsDescription(const std::filesystem::path& root);
void GetOsReport(std::string& out, const std::filesystem::path& root);

// Six memory lines from <root>/proc/meminfo and the process's own size in
// <root>/proc/self/status; `addressSpace` is the size of the application address space.
void GetMemoryReport(std::string& out, const std::filesystem::path& root, uint64_t addressSpace);

// The system's folders: where it is installed and where its shared libraries are.
struct SystemFolders {
  std::string windows;
  std::string system;
};
// "/" and the folder of the C library this process runs with.
SystemFolders LiveSystemFolders();
void GetWindowsDirReport(std::string& out, const SystemFolders& folders);
void GetSystemDirReport(std::string& out, const SystemFolders& folders);

// Board and BIOS lines from <root>/sys/class/dmi/id; false (and the section left out)
// when the machine has no DMI data there.
bool GetBoardBiosReport(std::string& out, const std::filesystem::path& root);

// The file version of the device library: two 32-bit words as in a version resource.
struct FileVersion {
  uint32_t mostSignificant = 0;
  uint32_t leastSignificant = 0;
};
// The version note of an ELF file; nothing when the file has none or is no sound ELF file.
std::optional<FileVersion> ReadVersionNote(const std::filesystem::path& file);
// libkv520_32 as the dynamic loader finds it for this program; nothing when it is not found.
std::optional<std::filesystem::path> FindDeviceLibrary();
// The version line; false when the library or its version cannot be read.
bool GetSdkVersionReport(std::string& out, const std::optional<std::filesystem::path>& library);

// The text of a KV_TOKEN_TYPE value.
const char* DeviceTypeText(uint8_t type);
// The token section, through the device library.
void GetDeviceReport(std::string& out);

}  // namespace kv::sysprobe
