// A PIN change: field checks, the PIN buffers and the device calls.
#include "tokenforge/pages/pin_logic.h"

#include <vector>

#include "tokenforge/pages/field_check.h"
#include "tokenforge/pages/id_text.h"
#include "vfs/card_type.h"
#include "vfs/pin_text.h"

namespace kv::tokenforge {

// Shared by every PinLogic: the last PIN type recorded by OnTypeChange, starting at the developer
// type.
int thePinPageLastType = kPinTypeDeveloper;

namespace {

constexpr char kOperation[] = "修改密码";

}  // namespace

// The user index gives the card's default user PIN, and any other index the developer default.
std::string DefaultPinOf(int typeIndex) {
  return typeIndex == kPinTypeUser ? KV520::CardDefaultUserPin(0) : KV520::CardDefaultDevPin(0);
}

// Same split as DefaultPinOf: the user length for kPinTypeUser, the developer length otherwise.
uint32_t PinLengthOf(int typeIndex) {
  return typeIndex == kPinTypeUser ? KV520::CardUserPinLength(0) : KV520::CardDevPinLength(0);
}

// All three PIN fields start as the default PIN of the initial type.
PinLogic::PinLogic(const DeviceApi& api) : api_(api) {
  fields_.oldPin = fields_.newPin = fields_.confirmation = DefaultPinOf(fields_.typeIndex);
}

// The checks run in a fixed order: retry count (0 to 255), then path, then new PIN against
// confirmation. No token is touched before all of them pass. Both PINs are converted to buffers of
// the chosen type's length, and ChangePin receives that one length for both. After the token is
// opened, Close runs whatever the result of Open, ChangeDir or ChangePin.
ActionResult PinLogic::Modify() {
  // Cleared first, so a refusal from an earlier call does not make the page select the retry field
  // again.
  retryRefused_ = false;
  uint32_t retryCount = 0;
  // A refused count puts "255" back into the retry text and sets retryRefused_, which the page
  // uses to reload and select that field.
  if (!ParseDecimalField(fields_.retryText, 255, &retryCount)) {
    fields_.retryText = "255";
    retryRefused_ = true;
    return {false, RangeMessage(255)};
  }
  if (fields_.path.empty() || !IsValidIdText(fields_.path, true)) return {false, "非法文件路径!"};
  if (fields_.newPin != fields_.confirmation) return {false, "新口令和确认口令不一致"};

  const uint32_t length = PinLengthOf(fields_.typeIndex);
  const std::vector<uint8_t> oldPin = KV520::PinTextBytes(fields_.oldPin, length);
  const std::vector<uint8_t> newPin = KV520::PinTextBytes(fields_.newPin, length);

  uint32_t count = 0;
  if (std::optional<ActionResult> stop = CheckTokensPresent(api_, &count)) return *stop;
  FirstToken token(api_);
  uint32_t result = token.Open(count);
  if (result == KV_S_SUCCESS) result = api_.ChangeDir(token.Context(), fields_.path.c_str());
  if (result == KV_S_SUCCESS)
    result = api_.ChangePin(token.Context(), oldPin.data(), length, newPin.data(), length,
                            fields_.typeIndex == kPinTypeUser ? KV_USER_PIN : KV_DEV_PIN, retryCount);
  token.Close();
  if (result != KV_S_SUCCESS) return ActionResult::Failed(kOperation, result);
  return {true, "修改密码成功！"};
}

// The index is always stored. The PIN fields are emptied and true returned only when it differs
// from thePinPageLastType, which then takes the new value. From developer, choosing user clears
// them; choosing user again changes nothing.
bool PinLogic::OnTypeChange(int typeIndex) {
  fields_.typeIndex = typeIndex;
  if (typeIndex == thePinPageLastType) return false;
  fields_.oldPin.clear();
  fields_.newPin.clear();
  fields_.confirmation.clear();
  thePinPageLastType = typeIndex;
  return true;
}

}  // namespace kv::tokenforge
