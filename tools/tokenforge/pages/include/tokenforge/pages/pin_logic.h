// The PIN page's logic: changes the developer or the user PIN of one token directory,
// with its retry count.
#pragma once

#include <cstdint>
#include <string>

#include "tokenforge/pages/device_api.h"
#include "tokenforge/pages/token_access.h"

namespace kv::tokenforge {

enum PinTypeIndex { kPinTypeDeveloper = 0, kPinTypeUser = 1 };
inline constexpr const char* kPinTypeTexts[] = {"开发商口令", "用户口令"};

// The type index the type list's change handler saw last (process-wide).
extern int thePinPageLastType;

struct PinFields {
  int typeIndex = kPinTypeDeveloper;
  std::string path = "\\";
  std::string oldPin;
  std::string newPin;
  std::string confirmation;
  std::string retryText = "255";
};

// The card type's default PIN of a type index (the text the page prefills).
std::string DefaultPinOf(int typeIndex);
// The PIN length the token expects for a type index: 24 for the developer PIN, 8 for the
// user PIN.
uint32_t PinLengthOf(int typeIndex);

class PinLogic {
 public:
  explicit PinLogic(const DeviceApi& api);

  // The modify button. A retry count that is no number from 0 to 255 is replaced by 255
  // (retryRefused() tells the page to select it).
  ActionResult Modify();
  bool RetryRefused() const { return retryRefused_; }

  // The type list's selection changed: a new type empties the three PINs. True when it did.
  bool OnTypeChange(int typeIndex);

  PinFields& Fields() { return fields_; }

 private:
  const DeviceApi& api_;
  PinFields fields_;
  bool retryRefused_ = false;
};

}  // namespace kv::tokenforge
