// CCpuInfo: vendor, signature, extended features and brand string from CPUID.
#include <cstring>

#include "sysprobe/cpu_info.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace kv::sysprobe {

// Off x86 this always reports that there is no CPUID. The leaf is not checked against the highest
// supported leaf here; CCpuInfo::HasExtendedLeaf does that before asking for extended leaves.
std::optional<CpuidRegisters> LiveCpuid::Execute(uint32_t leaf) const {
#if defined(__i386__) || defined(__x86_64__)
#if defined(__i386__)
  // Processors before the late 486 have no CPUID: the ID flag of EFLAGS cannot be toggled.
  if (__get_cpuid_max(0, nullptr) == 0) return std::nullopt;
#endif
  CpuidRegisters r;
  __cpuid(leaf, r.eax, r.ebx, r.ecx, r.edx);
  return r;
#else
  (void)leaf;
  return std::nullopt;
#endif
}

// An empty recording stands for a processor without CPUID. A leaf missing from a non-empty
// recording reads as all-zero registers.
std::optional<CpuidRegisters> RecordedCpuid::Execute(uint32_t leaf) const {
  if (leaves_.empty()) return std::nullopt;
  const auto found = leaves_.find(leaf);
  return found == leaves_.end() ? CpuidRegisters{} : found->second;
}

// Match is exact and case-sensitive, and two texts each map to AMD and to Transmeta. Any other
// text gives kVendorUnknown.
uint32_t VendorCodeOf(const std::string& vendorString) {
  static const struct {
    const char* text;
    uint32_t code;
  } kVendors[] = {
      {"GenuineIntel", kVendorIntel}, {"UMC UMC UMC ", kVendorUmc},       {"AuthenticAMD", kVendorAmd},
      {"AMD ISBETTER", kVendorAmd},   {"CyrixInstead", kVendorCyrix},     {"NexGenDriven", kVendorNexGen},
      {"CentaurHauls", kVendorCentaur}, {"RiseRiseRise", kVendorRise},    {"GenuineTMx86", kVendorTransmeta},
      {"TransmetaCPU", kVendorTransmeta}, {"Geode By NSC", kVendorNsc},
  };
  for (const auto& vendor : kVendors)
    if (vendorString == vendor.text) return vendor.code;
  return kVendorUnknown;
}

// The order matters. ReadVendor sets the vendor, family and model that HasExtendedLeaf gates on.
// ReadExtendedFeatures sets multiprocessor_ before LookupFamilyName needs it to tell AMD model 8
// apart.
CCpuInfo::CCpuInfo(const CpuidSource& cpuid) : cpuid_(cpuid) {
  if (!HasCpuid()) {
    name_ = FamilyNameOf(kVendorUnknown, 0, 0, 0, false);
    return;
  }
  ReadVendor();
  ReadExtendedFeatures();
  if (!ReadBrandString()) LookupFamilyName();
}

bool CCpuInfo::HasCpuid() { return cpuid_.Execute(0).has_value(); }

// CPUID leaf 0 gives the 12 vendor bytes in EBX, EDX, ECX order. The 13th byte stays zero as the
// terminator.
void CCpuInfo::ReadVendor() {
  if (const auto leaf0 = cpuid_.Execute(0)) {
    char text[13] = {};
    std::memcpy(text, &leaf0->ebx, 4);
    std::memcpy(text + 4, &leaf0->edx, 4);
    std::memcpy(text + 8, &leaf0->ecx, 4);
    // Compared as the C string it is: a zero byte ends it.
    vendorString_ = text;
  }
  vendorCode_ = VendorCodeOf(vendorString_);
  if (const auto leaf1 = cpuid_.Execute(1)) {
    const uint32_t signature = leaf1->eax;
    // For example, signature 0x00000F29 gives stepping 9, model 2, family 15 and extended family
    // 0.
    stepping_ = signature & 0xF;
    model_ = signature >> 4 & 0xF;
    family_ = signature >> 8 & 0xF;
    extendedFamily_ = signature >> 20 & 0xFF;
  }
}

void CCpuInfo::ReadExtendedFeatures() {
  // Intel is skipped outright, so multiprocessor_ keeps its initial value there.
  if (vendorCode_ == kVendorIntel || !HasExtendedLeaf(0x80000001)) return;
  if (const auto leaf = cpuid_.Execute(0x80000001)) multiprocessor_ = (leaf->edx >> 19 & 1) != 0;
}

// Needs all three brand leaves; returning false sends the constructor to the name table instead.
bool CCpuInfo::ReadBrandString() {
  if (!HasExtendedLeaf(0x80000002) || !HasExtendedLeaf(0x80000003) || !HasExtendedLeaf(0x80000004))
    return false;
  char brand[49] = {};
  // Leaf 0x80000002 + i fills bytes 16*i to 16*i+15 from EAX, EBX, ECX and EDX. Byte 48 stays
  // zero.
  for (uint32_t i = 0; i < 3; ++i) {
    const auto leaf = cpuid_.Execute(0x80000002 + i);
    if (!leaf) return false;
    const uint32_t words[4] = {leaf->eax, leaf->ebx, leaf->ecx, leaf->edx};
    std::memcpy(brand + 16 * i, words, sizeof words);
  }
  const char* start = brand;
  // For Intel, leading spaces and zero bytes are skipped. If all 48 bytes are such, the start
  // stays at the first byte.
  if (vendorCode_ == kVendorIntel) {
    std::size_t first = 0;
    while (first < sizeof brand && (brand[first] == '\0' || brand[first] == ' ')) ++first;
    if (first < sizeof brand) start = brand + first;
  }
  name_ = start;
  return true;
}

void CCpuInfo::LookupFamilyName() {
  name_ = FamilyNameOf(vendorCode_, family_, model_, extendedFamily_, multiprocessor_);
}

// Older family and model pairs of known vendors are refused without running CPUID, for example AMD
// family 5 model 5. Otherwise the leaf's offset from 0x80000000 must not pass the highest offset:
// with EAX 0x80000004, leaf 0x80000002 passes (2 ≤ 4).
bool CCpuInfo::HasExtendedLeaf(uint32_t leaf) {
  const uint32_t f = family_, m = model_;
  switch (vendorCode_) {
    case kVendorAmd:
      if (f < 5 || (f == 5 && m < 6)) return false;
      break;
    case kVendorIntel:
      if (f < 15) return false;
      break;
    case kVendorCyrix:
      if (f < 5 || (f == 5 && m < 4) || (f == 6 && m < 5)) return false;
      break;
    case kVendorCentaur:
      if (f < 5 || (f == 5 && m < 8)) return false;
      break;
    case kVendorTransmeta:
      if (f < 5) return false;
      break;
    default:
      break;
  }
  const auto highest = cpuid_.Execute(0x80000000);
  if (!highest) return false;
  return (leaf & 0x7FFFFFFF) <= (highest->eax & 0x7FFFFFFF);
}

}  // namespace kv::sysprobe
