// The hardware reads and their texts.
#include "tokenforge/pages/hardware_info_logic.h"

#include <cstdio>

namespace kv::tokenforge {
namespace {

constexpr char kOperation[] = "获取KV520硬件信息";

// The top byte is cast to uint32_t because bytes[3] << 24 as an int would overflow for byte values
// of 0x80 and above.
uint32_t Le32(const uint8_t* bytes) {
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

template <typename... Args>
std::string Format(const char* format, Args... args) {
  // snprintf cuts output longer than 63 characters; every format in this file fits.
  char text[64];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

}  // namespace

std::string FormatSerialNumber(const std::array<uint8_t, 8>& s) {
  return Format("%02X%02X%02X%02X%02X%02X%02X%02X", s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7]);
}

// The high byte is the major number and the low byte the minor, shown with two digits: 0x0205
// gives "2.05".
std::string FormatCosVersion(uint16_t version) { return Format("%d.%02d", version >> 8, version & 0xFF); }

std::string FormatManufactureDate(const std::array<uint8_t, 6>& d) {
  return Format("%02d-%02d-%02d %02d:%02d:%02d", d[0], d[1], d[2], d[3], d[4], d[5]);
}

// Whole kilobytes, rounded down: 5000 bytes give "4K".
std::string FormatUsableSpace(uint32_t bytes) { return Format("%dK", static_cast<int>(bytes / 1024)); }

std::string FormatCustomerNumber(uint32_t customer) { return Format("%08X", customer); }

std::string FormatAtr(const std::array<uint8_t, 16>& atr) {
  std::string text;
  for (uint8_t byte : atr) text += Format("%02X", byte);
  return text;
}

// Reads six little-endian 32-bit fields from the start of the record and prints them in reverse
// order, adding 1900 to the year and 1 to the month as the C library's tm does.
std::string FormatTokenTime(const std::array<uint8_t, 36>& record) {
  int v[6];
  for (int i = 0; i < 6; ++i) v[i] = static_cast<int>(Le32(record.data() + 4 * i));
  return Format("%02d-%02d-%02d %02d:%02d:%02d", v[5] + 1900, v[4] + 1, v[3], v[2], v[1], v[0]);
}

// Clears all fields, opens the first token and reads each item in turn. On failure it keeps only
// the product name and clock, which ReadChain may already have set, and returns the failure.
ActionResult HardwareInfoLogic::GetInfo() {
  fields_ = HardwareInfoFields{};
  uint32_t count = 0;
  if (std::optional<ActionResult> stop = CheckTokensPresent(api_, &count)) return *stop;

  FirstToken token(api_);
  uint32_t result = token.Open(count);
  if (result == KV_S_SUCCESS) result = ReadChain(token.Context());
  token.Close();
  if (result == KV_S_SUCCESS) return {true, {}};

  const std::string productName = fields_.productName;
  const std::string clock = fields_.clock;
  fields_ = HardwareInfoFields{};
  fields_.productName = productName;
  fields_.clock = clock;
  return ActionResult::Failed(kOperation, result);
}

// Sends no input, and the count of returned bytes is dropped.
uint32_t HardwareInfoLogic::Read(KVContext* context, uint32_t code, uint8_t* output, uint32_t capacity) {
  uint32_t returned = 0;
  return api_.Control(context, code, nullptr, 0, output, capacity, &returned);
}

// Reads in a fixed order and stops at the first failing read, returning its code.
uint32_t HardwareInfoLogic::ReadChain(KVContext* context) {
  std::array<uint8_t, 8> serial{};
  if (uint32_t r = Read(context, KV_GET_SERIAL_NUMBER, serial.data(), 8); r != KV_S_SUCCESS) return r;
  fields_.serialNumber = FormatSerialNumber(serial);

  uint8_t word[4] = {};
  if (uint32_t r = Read(context, KV_GET_DEVICE_USABLE_SPACE, word, 4); r != KV_S_SUCCESS) return r;
  fields_.usableSpace = FormatUsableSpace(Le32(word));

  std::fill(std::begin(word), std::end(word), 0);
  if (uint32_t r = Read(context, KV_GET_CUSTOMER_NAME, word, 4); r != KV_S_SUCCESS) return r;
  fields_.customerNumber = FormatCustomerNumber(Le32(word));

  uint8_t status[200] = {};
  const uint32_t clockStatus = Read(context, KV_GET_CLOCK_STATUS, status, sizeof status);
  // A successful clock-status read whose first byte is 1 means a token with a clock. There
  // kClockBrokenStatus becomes a text instead of stopping the chain.
  if (clockStatus == KV_S_SUCCESS && status[0] == 1) {
    fields_.productName = "KVWarden";
    std::array<uint8_t, 36> time{};
    const uint32_t r = Read(context, KV_GET_CURRENT_TIME, time.data(), 36);
    if (r == KV_S_SUCCESS)
      fields_.clock = FormatTokenTime(time);
    else if (r == kClockBrokenStatus)
      fields_.clock = "时钟损坏";
    else
      return r;
  } else if (clockStatus == KV_S_SUCCESS || clockStatus == KV_E_INVALID_PARAMETER) {
    // Reached when the status read succeeded with another first byte, or returned
    // KV_E_INVALID_PARAMETER; any other code stops the chain.
    fields_.productName = "KV520";
    fields_.clock = "不支持该功能";
  } else {
    return clockStatus;
  }

  std::array<uint8_t, 6> date{};
  if (uint32_t r = Read(context, KV_GET_MANUFACTURE_DATE, date.data(), 6); r != KV_S_SUCCESS) return r;
  fields_.manufactureDate = FormatManufactureDate(date);

  std::array<uint8_t, 16> atr{};
  if (uint32_t r = Read(context, KV_GET_DEVICE_ATR, atr.data(), 16); r != KV_S_SUCCESS) return r;
  fields_.atr = FormatAtr(atr);

  uint8_t version[2] = {};
  if (uint32_t r = Read(context, KV_GET_COS_VERSION, version, 2); r != KV_S_SUCCESS) return r;
  // The version bytes are little-endian: 05 02 make 0x0205.
  fields_.cosVersion = FormatCosVersion(static_cast<uint16_t>(version[0] | version[1] << 8));
  return KV_S_SUCCESS;
}

}  // namespace kv::tokenforge
