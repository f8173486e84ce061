// Processor identification: CCpuInfo names the processor from the identification
// instruction (CPUID), MeasureCpuMhz measures its clock with the time-stamp counter, and
// GetCpuReport writes the processor lines of the report.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace kv::sysprobe {

struct CpuidRegisters {
  uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

// Executes CPUID. Nothing means the instruction is not available (it faulted).
class CpuidSource {
 public:
  virtual ~CpuidSource() = default;
  virtual std::optional<CpuidRegisters> Execute(uint32_t leaf) const = 0;
};

// This machine's processor (nothing on processors without the instruction).
class LiveCpuid final : public CpuidSource {
 public:
  std::optional<CpuidRegisters> Execute(uint32_t leaf) const override;
};

// Leaves recorded from a processor; a leaf that was not recorded answers zeros. Without
// any leaf the instruction counts as not available.
class RecordedCpuid final : public CpuidSource {
 public:
  explicit RecordedCpuid(std::map<uint32_t, CpuidRegisters> leaves) : leaves_(std::move(leaves)) {}
  std::optional<CpuidRegisters> Execute(uint32_t leaf) const override;

 private:
  std::map<uint32_t, CpuidRegisters> leaves_;
};

// Vendor codes of the vendor table.
enum CpuVendorCode : uint32_t {
  kVendorAmd = 0,
  kVendorIntel = 1,
  kVendorNsc = 2,
  kVendorUmc = 3,
  kVendorCyrix = 4,
  kVendorNexGen = 5,
  kVendorCentaur = 6,
  kVendorRise = 7,
  kVendorTransmeta = 8,
  kVendorUnknown = 9,
};

// The vendor code of a 12-character vendor string.
uint32_t VendorCodeOf(const std::string& vendorString);

// The name table: the name of a processor without a brand string.
const char* FamilyNameOf(uint32_t vendorCode, uint32_t family, uint32_t model, uint32_t extendedFamily,
                         bool multiprocessor);

class CCpuInfo {
 public:
  // Identifies the processor. Without the identification instruction the vendor string
  // is empty, the vendor code 9, the numbers 0 and the name "Unknown family".
  explicit CCpuInfo(const CpuidSource& cpuid);

  const std::string& GetVendorString() const { return vendorString_; }
  const std::string& GetName() const { return name_; }
  std::string GetFamilyText() const { return std::to_string(family_); }
  std::string GetModelText() const { return std::to_string(model_); }
  std::string GetSteppingText() const { return std::to_string(stepping_); }

  uint32_t VendorCode() const { return vendorCode_; }
  uint32_t Family() const { return family_; }
  uint32_t Model() const { return model_; }
  uint32_t Stepping() const { return stepping_; }
  uint32_t ExtendedFamily() const { return extendedFamily_; }
  bool Multiprocessor() const { return multiprocessor_; }

 private:
  bool HasCpuid();
  void ReadVendor();
  void ReadExtendedFeatures();
  bool ReadBrandString();
  void LookupFamilyName();
  bool HasExtendedLeaf(uint32_t leaf);

  const CpuidSource& cpuid_;
  uint32_t vendorCode_ = kVendorUnknown;
  uint32_t family_ = 0;
  uint32_t model_ = 0;
  uint32_t stepping_ = 0;
  uint32_t extendedFamily_ = 0;
  std::string name_;  // kept whole whatever its length
  std::string vendorString_;
  bool multiprocessor_ = false;
};

// The counters that the speed measurement reads.
class CpuClocks {
 public:
  virtual ~CpuClocks() = default;
  // The time-stamp counter; nothing when applications may not read it.
  virtual std::optional<uint64_t> ReadTsc() = 0;
  // Counts per second of the performance counter; nothing when there is none.
  virtual std::optional<int64_t> PerformanceFrequency() = 0;
  virtual int64_t PerformanceCounter() = 0;
};

// The time-stamp counter (when the process may read it) and the monotonic clock in
// nanoseconds.
class LiveCpuClocks final : public CpuClocks {
 public:
  std::optional<uint64_t> ReadTsc() override;
  std::optional<int64_t> PerformanceFrequency() override;
  int64_t PerformanceCounter() override;
};

// Busy-waits `milliseconds` on the performance counter.
void WaitMilliseconds(CpuClocks& clocks, int milliseconds);
// The same set-up and one more counter read, without waiting.
void WaitOverhead(CpuClocks& clocks, int milliseconds);
// Time-stamp ticks around `wait`(50); -1 when the counter cannot be read.
int64_t CountTscTicks(CpuClocks& clocks, void (*wait)(CpuClocks&, int));
// The clock speed in MHz from 50 ms of busy-waiting less the wait's own overhead.
int32_t MeasureCpuMhz(CpuClocks& clocks);

// What the operating system says of processors and the application address space.
struct ProcessorFacts {
  uint32_t processorCount = 0;
  uint64_t pageSize = 0;
  uint64_t allocationGranularity = 0;
  uint64_t minimumAddress = 0;
  uint64_t maximumAddress = 0;
};

// Processor count from <root>/sys/devices/system/cpu/online, lowest address from
// <root>/proc/sys/vm/mmap_min_addr; page size and the top of the address space from
// this process.
ProcessorFacts ReadProcessorFacts(const std::filesystem::path& root);

// The highest address applications can use on this architecture.
uint64_t MaximumApplicationAddress();

// The processor lines of the report, replacing `out`.
void GetCpuReport(std::string& out, const CpuidSource& cpuid, CpuClocks& clocks, const ProcessorFacts& facts);

}  // namespace kv::sysprobe
