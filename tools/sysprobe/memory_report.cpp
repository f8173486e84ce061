// The memory lines: physical memory and swap from /proc/meminfo, the application address
// space less this process's size. All figures are 64-bit byte counts.
#include <charconv>
#include <sstream>

#include "sysprobe/root_files.h"
#include "sysprobe/system_sections.h"

namespace kv::sysprobe {
namespace {

// "Key:   1234 kB" lines as bytes.
std::map<std::string, uint64_t> ReadKilobyteTable(const std::filesystem::path& root, const char* file) {
  // Each value is stored in bytes under the text before the colon. A key whose line has no colon,
  // no digits or an overlong number is left out, so a caller's operator[] lookup later reads it as
  // 0.
  std::map<std::string, uint64_t> table;
  const auto text = ReadRootFile(root, file);
  if (!text) return table;
  std::istringstream lines(*text);
  std::string line;
  while (std::getline(lines, line)) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    // The search starts at the colon, so digits in the key itself are never taken.
    const auto digits = line.find_first_of("0123456789", colon);
    if (digits == std::string::npos) continue;
    uint64_t kilobytes = 0;
    // from_chars stops at the first non-digit, so the " kB" suffix is ignored. For example,
    // "MemTotal:  16384 kB" gives 16384, which is stored as 16777216 bytes.
    if (std::from_chars(line.data() + digits, line.data() + line.size(), kilobytes).ec != std::errc{}) continue;
    // Multiplying by 1024 would wrap past UINT64_MAX, so such a line is skipped instead.
    if (kilobytes > UINT64_MAX / 1024) continue;
    table[line.substr(0, colon)] = kilobytes * 1024;
  }
  return table;
}

std::string Megabytes(const char* label, uint64_t bytes) {
  // Bytes are divided by 2^20 and shown with two decimals. For example, 16777216 bytes is
  // "16.00MB".
  return Format("%s:\t%.2fMB\r\n", label, static_cast<double>(bytes) / 1048576.0);
}

}  // namespace

void GetMemoryReport(std::string& out, const std::filesystem::path& root, uint64_t addressSpace) {
  auto memory = ReadKilobyteTable(root, "proc/meminfo");
  auto self = ReadKilobyteTable(root, "proc/self/status");
  // When MemAvailable is present it is used; a meminfo without that line falls back to MemFree.
  const uint64_t available = memory.count("MemAvailable") ? memory["MemAvailable"] : memory["MemFree"];
  // VmSize is the process's virtual size from its own status file, read in the same kB format.
  // When the line is missing it reads as 0.
  const uint64_t used = self["VmSize"];
  out = Megabytes("总的物理内存", memory["MemTotal"]);
  out += Megabytes("可用物理内存", available);
  out += Megabytes("总的虚拟内存", addressSpace);
  // When the process's size is at least the address space, the result is clamped to 0 rather than
  // letting the unsigned subtraction wrap.
  out += Megabytes("可用虚拟内存", used < addressSpace ? addressSpace - used : 0);
  out += Megabytes("总的分页文件", memory["SwapTotal"]);
  out += Megabytes("可用分页文件", memory["SwapFree"]);
}

}  // namespace kv::sysprobe
