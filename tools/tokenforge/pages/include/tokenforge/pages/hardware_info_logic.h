// The hardware information page's logic: a chain of KVControl reads, each value formatted
// as the page shows it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "tokenforge/pages/device_api.h"
#include "tokenforge/pages/token_access.h"

namespace kv::tokenforge {

struct HardwareInfoFields {
  std::string serialNumber;
  std::string cosVersion;
  std::string manufactureDate;
  std::string usableSpace;
  std::string customerNumber;
  std::string atr;
  std::string productName;
  std::string clock;
};

// The formats of the page's fields.
std::string FormatSerialNumber(const std::array<uint8_t, 8>& serial);
std::string FormatCosVersion(uint16_t version);
std::string FormatManufactureDate(const std::array<uint8_t, 6>& date);
std::string FormatUsableSpace(uint32_t bytes);
std::string FormatCustomerNumber(uint32_t customer);
std::string FormatAtr(const std::array<uint8_t, 16>& atr);
// The 36-byte time record: nine little-endian 32-bit integers, seconds first.
std::string FormatTokenTime(const std::array<uint8_t, 36>& record);

// The raw status word a clock with a broken chip answers, passed on unmapped.
inline constexpr uint32_t kClockBrokenStatus = 0x19;

class HardwareInfoLogic {
 public:
  explicit HardwareInfoLogic(const DeviceApi& api) : api_(api) {}

  // The get-information button. Every field is emptied first, so nothing of an earlier
  // token stays; after a failure only the product name and the clock keep their texts.
  ActionResult GetInfo();

  const HardwareInfoFields& Fields() const { return fields_; }

 private:
  uint32_t ReadChain(KVContext* context);
  uint32_t Read(KVContext* context, uint32_t code, uint8_t* output, uint32_t capacity);

  const DeviceApi& api_;
  HardwareInfoFields fields_;
};

}  // namespace kv::tokenforge
