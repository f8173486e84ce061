// A run of a token file: PIN, path and input checks, then the device calls.
#include "tokenforge/pages/run_logic.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tokenforge/pages/id_text.h"
#include "vfs/card_type.h"
#include "vfs/pin_text.h"

namespace kv::tokenforge {
namespace {

constexpr char kOperation[] = "运行KV520文件";
constexpr size_t kIdLength = 4;

}  // namespace

RunLogic::RunLogic(const DeviceApi& api) : api_(api) { fields_.userPin = KV520::CardDefaultUserPin(0); }

ActionResult RunLogic::Run(const uint8_t* editorData, int editorLength) {
  std::string userPin = KV520::PinTextToGbk(fields_.userPin);
  const bool pinFits = userPin.size() == kRunUserPinLength;
  std::fill(userPin.begin(), userPin.end(), '\0');
  if (!pinFits) return {false, "请输入8位的用户口令!"};
  // The last four characters are the file ID; without a directory before them the path
  // would select nothing sensible.
  if (fields_.path.size() <= kIdLength || !IsValidIdText(fields_.path, true)) return {false, "非法文件路径!"};

  const int inputLength = std::clamp(fields_.inputLength, 0, kMaxRunInput);
  const int taken = std::clamp(std::min(inputLength, editorLength), 0, kMaxRunInput);
  if (editorData != nullptr && taken > 0) std::memcpy(input_.data(), editorData, static_cast<size_t>(taken));

  uint32_t count = 0;
  if (std::optional<ActionResult> stop = CheckTokensPresent(api_, &count)) return *stop;

  FirstToken token(api_);
  uint32_t result = token.Open(count);
  const std::string directory = fields_.path.substr(0, fields_.path.size() - kIdLength);
  const std::string fileId = fields_.path.substr(fields_.path.size() - kIdLength);
  if (result == KV_S_SUCCESS) result = api_.ChangeDir(token.Context(), directory.c_str());
  if (result == KV_S_SUCCESS) {
    std::vector<uint8_t> pin = KV520::PinTextBytes(fields_.userPin, kRunUserPinLength);
    result = api_.VerifyPin(token.Context(), pin.data(), kRunUserPinLength, KV_USER_PIN);
    std::fill(pin.begin(), pin.end(), uint8_t{0});
  }
  bool raised = false;
  uint32_t returned = static_cast<uint32_t>(outputLength_);
  if (result == KV_S_SUCCESS) {
    // A last input byte 0x39 goes to the token as 0x3A, and the answer is one byte shorter.
    if (inputLength >= 1 && input_[inputLength - 1] == 0x39) {
      input_[inputLength - 1] = 0x3A;
      raised = true;
    }
    result = api_.Execute(token.Context(), fileId.c_str(), input_.data(), static_cast<uint32_t>(inputLength),
                          output_.data(), static_cast<uint32_t>(output_.size()), &returned);
  }
  token.Close();
  if (result != KV_S_SUCCESS) return ActionResult::Failed(kOperation, result);

  int shown = static_cast<int>(std::min<uint32_t>(returned, output_.size()));
  if (raised) shown = std::max(shown - 1, 0);
  outputLength_ = shown;
  fields_.status = "成功，返回长度 " + std::to_string(shown);
  return {true, {}};
}

}  // namespace kv::tokenforge
