// HID report descriptor reading: report sizes per kind, from the short items Report Size,
// Report Count, Report ID, Push and Pop and the main items Input, Output and Feature.
#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "platform/hid_hidraw.h"

namespace kv::platform {
namespace {

enum Kind { kInput, kOutput, kFeature, kKinds };

struct Globals {
  uint32_t reportSize = 0;
  uint32_t reportCount = 0;
  uint32_t reportId = 0;
};

// Bytes of the longest report of one kind: its bits rounded up to bytes, plus one for the leading
// report number byte, capped at 0xFFFF. For example, Report Size 8 with Count 64 under one ID is
// 512 bits, which is 64 bytes and a length of 65. No bits gives 0.
uint16_t ByteLength(const std::map<uint32_t, uint64_t>& bitsById) {
  uint64_t most = 0;
  for (const auto& [id, bits] : bitsById) most = std::max(most, (bits + 7) / 8);
  if (most == 0) return 0;
  return static_cast<uint16_t>(std::min<uint64_t>(most + 1, 0xFFFF));
}

}  // namespace

std::optional<HidReportLayout> ParseReportDescriptor(std::span<const uint8_t> d) {
  HidReportLayout layout;
  Globals globals;
  std::vector<Globals> stack;
  std::map<uint32_t, uint64_t> bits[kKinds];

  size_t i = 0;
  while (i < d.size()) {
    const uint8_t prefix = d[i];
    if (prefix == 0xFE) {  // long item: size, tag, data
      // In a long item, d[i+1] is the data size and d[i+2] the tag, followed by the data, which is
      // skipped; a truncated item fails the whole parse.
      if (i + 2 >= d.size()) return std::nullopt;
      const size_t size = d[i + 1];
      if (i + 3 + size > d.size()) return std::nullopt;
      i += 3 + size;
      continue;
    }
    // Size code 3 means four bytes; the data bytes are little-endian.
    const size_t size = (prefix & 3) == 3 ? 4 : (prefix & 3);
    if (i + 1 + size > d.size()) return std::nullopt;
    uint32_t value = 0;
    for (size_t b = 0; b < size; ++b) value |= static_cast<uint32_t>(d[i + 1 + b]) << (8 * b);
    const int type = (prefix >> 2) & 3;
    const int tag = prefix >> 4;
    i += 1 + size;

    // Global tags are 7 Report Size, 8 Report ID, 9 Report Count, 10 Push and 11 Pop; a Pop with
    // nothing pushed is ignored.
    if (type == 1) {  // global
      switch (tag) {
        case 7: globals.reportSize = value; break;
        case 8:
          globals.reportId = value;
          // Any Report ID item marks every report as numbered.
          layout.numberedReports = true;
          break;
        case 9: globals.reportCount = value; break;
        case 10: stack.push_back(globals); break;
        case 11:
          if (!stack.empty()) {
            globals = stack.back();
            stack.pop_back();
          }
          break;
        default: break;
      }
    } else if (type == 0) {  // main
      // Main tags 8, 9 and 11 (Input, Output, Feature) add size times count bits to their report
      // ID's total, and other main items add nothing. The product of two 32-bit values always fits
      // in 64 bits.
      const uint64_t itemBits = uint64_t{globals.reportSize} * globals.reportCount;
      if (tag == 8) bits[kInput][globals.reportId] += itemBits;
      if (tag == 9) bits[kOutput][globals.reportId] += itemBits;
      if (tag == 11) bits[kFeature][globals.reportId] += itemBits;
    }
  }
  layout.caps.inputReportLength = ByteLength(bits[kInput]);
  layout.caps.outputReportLength = ByteLength(bits[kOutput]);
  layout.caps.featureReportLength = ByteLength(bits[kFeature]);
  return layout;
}

std::optional<HidAttributes> ParseHidUevent(const std::string& uevent) {
  size_t pos = 0;
  while (pos < uevent.size()) {
    size_t end = uevent.find('\n', pos);
    if (end == std::string::npos) end = uevent.size();
    const std::string line = uevent.substr(pos, end - pos);
    pos = end + 1;
    // Only the first HID_ID line decides.
    if (line.rfind("HID_ID=", 0) != 0) continue;
    unsigned bus = 0, vendor = 0, product = 0;
    char extra = 0;
    // The %c catches anything after the product, which makes sscanf return 4 and fail the line.
    // "HID_ID=0003:00001234:00005678" parses to vendor 0x1234 and product 0x5678, each keeping its
    // low 16 bits.
    if (std::sscanf(line.c_str() + 7, "%x:%x:%x%c", &bus, &vendor, &product, &extra) != 3)
      return std::nullopt;
    return HidAttributes{static_cast<uint16_t>(vendor), static_cast<uint16_t>(product)};
  }
  return std::nullopt;
}

}  // namespace kv::platform
