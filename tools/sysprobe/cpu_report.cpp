// The processor lines of the report: identification, speed, processor count and the
// application address space.
#include <charconv>
#include <cstdint>
#include <unistd.h>

#include "sysprobe/cpu_info.h"
#include "sysprobe/root_files.h"

namespace kv::sysprobe {
namespace {

// Counts the processors of a CPU list such as "0-3,8,10-11"; 0 for a list that is malformed
// or names more processors than a count holds.
uint32_t CountCpuList(const std::string& list) {
  uint64_t count = 0;  // a range of every 32-bit number alone holds 2^32 processors
  std::size_t pos = 0;
  const std::string text = TrimRight(list);
  while (pos < text.size()) {
    const std::size_t end = std::min(text.find(',', pos), text.size());
    const std::string item = text.substr(pos, end - pos);
    unsigned first = 0, last = 0;
    const auto dash = item.find('-');
    const char* b = item.data();
    if (dash == std::string::npos) {
      if (std::from_chars(b, b + item.size(), first).ec != std::errc{}) return 0;
      last = first;
    } else if (std::from_chars(b, b + dash, first).ec != std::errc{} ||
               std::from_chars(b + dash + 1, b + item.size(), last).ec != std::errc{} || last < first) {
      return 0;
    }
    count += uint64_t{last} - first + 1;
    if (count > UINT32_MAX) return 0;
    pos = end + 1;
  }
  return static_cast<uint32_t>(count);
}

}  // namespace

uint64_t MaximumApplicationAddress() {
#if defined(__x86_64__)
  return 0x00007FFFFFFFEFFFull;  // below the top page of the 47-bit user space
#elif defined(__aarch64__)
  return 0x0000FFFFFFFFFFFFull;
#elif defined(__i386__)
  return 0xBFFFFFFFull;
#else
  return static_cast<uint64_t>(UINTPTR_MAX);
#endif
}

ProcessorFacts ReadProcessorFacts(const std::filesystem::path& root) {
  ProcessorFacts facts;
  if (const auto online = ReadRootFile(root, "sys/devices/system/cpu/online")) facts.processorCount = CountCpuList(*online);
  const long page = ::sysconf(_SC_PAGESIZE);
  facts.pageSize = page > 0 ? static_cast<uint64_t>(page) : 0;
  facts.allocationGranularity = facts.pageSize;  // mmap hands out whole pages
  if (const auto minimum = ReadRootFile(root, "proc/sys/vm/mmap_min_addr")) {
    const std::string text = TrimRight(*minimum);
    uint64_t value = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc{}) facts.minimumAddress = value;
  }
  facts.maximumAddress = MaximumApplicationAddress();
  return facts;
}

void GetCpuReport(std::string& out, const CpuidSource& cpuid, CpuClocks& clocks, const ProcessorFacts& facts) {
  const CCpuInfo cpu(cpuid);
  out = "CPU类型:\t\t";
  out += cpu.GetVendorString() + " " + cpu.GetName() + " Family " + cpu.GetFamilyText() + " Model " +
         cpu.GetModelText() + " Step " + cpu.GetSteppingText();
  out += Format(" CPU SPEED:%dMHz", MeasureCpuMhz(clocks)) + "\r\n";
  out += Format("CPU数量:\t\t%u\r\n", facts.processorCount);
  out += Format("页面大小:\t0x%llx\r\n", static_cast<unsigned long long>(facts.pageSize));
  out += Format("虚存分配粒度:\t0x%llx\r\n", static_cast<unsigned long long>(facts.allocationGranularity));
  out += Format("最小程序地址:\t0x%llx\r\n", static_cast<unsigned long long>(facts.minimumAddress));
  out += Format("最大程序地址:\t0x%llx\r\n", static_cast<unsigned long long>(facts.maximumAddress));
}

}  // namespace kv::sysprobe
