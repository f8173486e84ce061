// KVControl: the token's housekeeping operations, one control code each.
//
// A code whose output capacity is checked "after" sends its command first and refuses a
// small buffer only once the token has answered (the answer is discarded); one checked
// "before" sends nothing for a small buffer. Capacity and input-length failures are
// KV_E_INVALID_PARAMETER. A missing input or output buffer counts as one of length 0.
#include <array>
#include <cstddef>
#include <cstring>

#include "internal/control_commands.h"
#include "devlib/developer_pin_setting.h"
#include "internal/device_info.h"
#include "internal/file_id.h"
#include "internal/pin_commands.h"
#include "internal/send_command.h"

using namespace kv::devlib;

namespace {

constexpr uint32_t kMaxAtr = 16;
constexpr uint32_t kMaxSeed = 256;

// Where a code's output goes.
class Output {
 public:
  Output(uint8_t* buffer, uint32_t capacity, uint32_t* returned)
      : buffer_(buffer), capacity_(buffer == nullptr ? 0 : capacity), returned_(returned) {}

  bool Holds(uint32_t n) const { return capacity_ >= n; }

  uint32_t Put(const void* bytes, uint32_t n) {
    std::memcpy(buffer_, bytes, n);
    if (returned_ != nullptr) *returned_ = n;
    return KV_S_SUCCESS;
  }

 private:
  uint8_t* buffer_;
  uint32_t capacity_;
  uint32_t* returned_;
};

std::array<uint8_t, 4> Le32(uint32_t value) {
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
          static_cast<uint8_t>(value >> 24)};
}

// A field of the device information, capacity checked after the exchange.
uint32_t DeviceInfoField(KVContext* context, Output& out, size_t offset, uint32_t n) {
  DeviceInfo info{};
  if (uint32_t result = CmdGetDeviceInfo(context, &info); result != KV_S_SUCCESS) return result;
  if (!out.Holds(n)) return KV_E_INVALID_PARAMETER;
  return out.Put(reinterpret_cast<const uint8_t*>(&info) + offset, n);
}

// Code 33: the developer-PIN verification with the library's setting (its result is not
// examined: the set-ATR command's answer tells), then the new ATR.
uint32_t SetAtr(KVContext* context, const uint8_t* atr, uint32_t n) {
  if (n == 0 || n > kMaxAtr) return KV_E_INVALID_PARAMETER;
  const auto pin = AtrDeveloperPin();
  if (!pin) return KV_E_INVALID_PARAMETER;  // an unusable setting is not sent
  KVVerifyPin(context, pin->data(), kDevPinLength, KV_DEV_PIN);
  return CmdSetAtr(context, atr, n);
}

}  // namespace

extern "C" uint32_t KVControl(KVContext* context, uint32_t code, const uint8_t* input, uint32_t inputLength,
                              uint8_t* output, uint32_t outputCapacity, uint32_t* returnedLength) {
  if (uint32_t error = CheckContext(context); error != KV_S_SUCCESS) return error;
  const uint32_t inLength = input == nullptr ? 0 : inputLength;
  Output out(output, outputCapacity, returnedLength);

  switch (code) {
    case KV_LED_UP:
    case KV_LED_DOWN:
      return CmdLed(context, static_cast<uint8_t>(code), 0);
    case KV_LED_WINK:
      // The blink parameter is the low byte of a 32-bit little-endian input value.
      if (inLength < 4) return KV_E_INVALID_PARAMETER;
      return CmdLed(context, KV_LED_WINK, input[0]);

    case KV_GET_DEVICE_TYPE:
      return DeviceInfoField(context, out, offsetof(DeviceInfo, bType), 1);
    case KV_GET_SERIAL_NUMBER:
      return DeviceInfoField(context, out, offsetof(DeviceInfo, bSerial), 8);
    case KV_GET_DEVICE_USABLE_SPACE:
      return DeviceInfoField(context, out, offsetof(DeviceInfo, bSpace), 4);
    case KV_GET_DEVICE_ATR:
      if (!out.Holds(16)) return KV_E_INVALID_PARAMETER;
      return DeviceInfoField(context, out, offsetof(DeviceInfo, bAtr), 16);
    case KV_GET_MANUFACTURE_DATE:
      if (!out.Holds(6)) return KV_E_INVALID_PARAMETER;
      return DeviceInfoField(context, out, offsetof(DeviceInfo, bDate), 6);
    case KV_GET_COS_VERSION: {
      DeviceInfo info{};
      if (uint32_t result = CmdGetDeviceInfo(context, &info); result != KV_S_SUCCESS) return result;
      if (!out.Holds(2)) return KV_E_INVALID_PARAMETER;
      const uint8_t version[2] = {info.bMinorVersion, info.bMajorVersion};  // major << 8 | minor, little-endian
      return out.Put(version, 2);
    }

    case KV_GET_CUSTOMER_NAME: {
      uint32_t customer = 0;
      if (uint32_t result = CmdGetCustomer(context, &customer); result != KV_S_SUCCESS) return result;
      if (!out.Holds(4)) return KV_E_INVALID_PARAMETER;
      return out.Put(Le32(customer).data(), 4);
    }

    case KV_GET_DF_AVAILABLE_SPACE: {
      if (!out.Holds(4)) return KV_E_INVALID_PARAMETER;
      std::array<uint32_t, 3> values{};
      if (uint32_t result = CmdGetDirectoryInfo(context, &values); result != KV_S_SUCCESS) return result;
      return out.Put(Le32(values[1]).data(), 4);
    }

    case KV_GET_EF_INFO: {
      // The input is the file ID text; its first four characters name the file.
      if (inLength < 4 || !out.Holds(5)) return KV_E_INVALID_PARAMETER;
      const uint16_t id = FileIdFromBytes(input, 4);
      uint16_t size = 0;
      uint8_t type = 0;
      if (uint32_t result = CmdGetFileInfo(context, id, &size, &type); result != KV_S_SUCCESS) return result;
      const uint8_t info[5] = {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(size),
                               static_cast<uint8_t>(size >> 8), type};
      return out.Put(info, 5);
    }

    case KV_GET_CURRENT_TIME: {
      std::array<uint8_t, 36> clock{};
      if (uint32_t result = CmdGetClock(context, &clock); result != KV_S_SUCCESS) return result;
      if (!out.Holds(36)) return KV_E_INVALID_PARAMETER;
      return out.Put(clock.data(), 36);
    }
    case KV_GET_CLOCK_STATUS: {
      // Tells whether the token has a clock: any failure of the clock read is a 0.
      if (!out.Holds(1)) return KV_E_INVALID_PARAMETER;
      std::array<uint8_t, 36> clock{};
      const uint8_t present = CmdGetClock(context, &clock) == KV_S_SUCCESS ? 1 : 0;
      return out.Put(&present, 1);
    }

    case KV_SET_DEVICE_ATR:
      return SetAtr(context, input, inLength);
    case KV_SET_DEVICE_TYPE:
      if (inLength < 1) return KV_E_INVALID_PARAMETER;
      return CmdSetDeviceType(context, input[0]);
    case KV_SET_CUSTOMER_NAME:
      if (inLength == 0 || inLength > kMaxSeed) return KV_E_INVALID_PARAMETER;
      return CmdSetCustomer(context, input, inLength);
    case KV_RESET_DEVICE:
      return CmdReset(context);

    default:
      return KV_E_INVALID_PARAMETER;
  }
}
