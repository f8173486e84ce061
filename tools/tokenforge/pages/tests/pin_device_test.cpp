// The PIN page's logic against the emulated token.
#include <gtest/gtest.h>

#include "pages_token.h"
#include "tokenforge/pages/pin_logic.h"

namespace kv::tokenforge::testing {
namespace {

using Pin = PagesToken;

// Opens the first token on a fresh context and changes to the root. It then verifies the PIN
// zero-padded to the length for its type: 24 bytes for the developer PIN and 8 for any other type,
// with a longer PIN cut to that length. It closes the token whatever the verification returned and
// hands back the library's result code, so a caller can inspect the low byte of a failure.
uint32_t Verify(const DeviceApi& api, const std::string& pin, uint32_t type) {
  uint32_t count = 1;
  KVContext context{};
  api.Enum(&context, &count);
  api.Open(&context);
  api.ChangeDir(&context, "\\");
  std::vector<uint8_t> buffer(type == KV_DEV_PIN ? 24 : 8, 0);
  std::copy_n(pin.begin(), std::min(pin.size(), buffer.size()), buffer.begin());
  const uint32_t result = api.VerifyPin(&context, buffer.data(), static_cast<uint32_t>(buffer.size()), type);
  api.Close(&context);
  return result;
}

// A new PinLogic starts with the card type's default developer PIN as the old PIN and 255 tries.
// Setting the new PIN and its confirmation to the same text is enough for Modify to succeed.
TEST_F(Pin, TheFieldsStartWithTheCardTypesDefaultsAndChangeTheDeveloperPin) {
  PinLogic logic(device_.Api());
  EXPECT_EQ(logic.Fields().oldPin, KV520::CardDefaultDevPin(0));
  EXPECT_EQ(logic.Fields().retryText, "255");
  logic.Fields().newPin = logic.Fields().confirmation = "abc123";
  const ActionResult result = logic.Modify();
  EXPECT_TRUE(result.succeeded) << result.message;
  EXPECT_EQ(result.message, "修改密码成功！");
  // The expected sequence has no KVVerifyPin: the change goes straight to KVChangePin with the old
  // PIN, and the token is closed last.
  EXPECT_EQ(device_.Calls(), (std::vector<std::string>{"KVEnum", "KVEnum", "KVOpen", "KVChangeDir", "KVChangePin",
                                                        "KVClose"}));
  // Checking through Real() rather than Api() keeps this verification out of Calls and shows that
  // the token itself now accepts the new PIN.
  EXPECT_EQ(Verify(device_.Real(), "abc123", KV_DEV_PIN), KV_S_SUCCESS);

  // A short old developer PIN goes as its characters and zero bytes up to 24.
  logic.Fields().oldPin = "abc123";
  // Going back to the default developer PIN leaves the token in a known state for the next section
  // while exercising a short old PIN.
  logic.Fields().newPin = logic.Fields().confirmation = KV520::CardDefaultDevPin(0);
  ASSERT_TRUE(logic.Modify().succeeded);
  // SentOldPin holds exactly the bytes handed to KVChangePin: the 6 characters "abc123" followed
  // by 18 zero bytes, 24 in all.
  EXPECT_EQ(device_.SentOldPin(), std::string("abc123") + std::string(18, '\0'));

  // A PIN with Chinese characters goes as its GBK bytes, as every program of the kit sends it.
  logic.Fields().oldPin = KV520::CardDefaultDevPin(0);
  logic.Fields().newPin = logic.Fields().confirmation = "口令abc";
  ASSERT_TRUE(logic.Modify().succeeded);
  // The literal is the expected encoded form and Verify passes it through unconverted, so success
  // means the logic converted the field's text before sending it.
  EXPECT_EQ(Verify(device_.Real(), "\xBF\xDA\xC1\xEE" "abc", KV_DEV_PIN), KV_S_SUCCESS);
}

TEST_F(Pin, UserPinWithRetryCountZero) {
  PinLogic logic(device_.Api());
  // True here means the type really changed and the PIN fields were emptied, so the old PIN has to
  // be filled in after this call.
  ASSERT_TRUE(logic.OnTypeChange(kPinTypeUser));
  logic.Fields().oldPin = KV520::CardDefaultUserPin(0);
  logic.Fields().newPin = logic.Fields().confirmation = "12345678";
  logic.Fields().retryText = "0";
  const ActionResult result = logic.Modify();
  EXPECT_TRUE(result.succeeded) << result.message;
  EXPECT_EQ(Verify(device_.Real(), "12345678", KV_USER_PIN), KV_S_SUCCESS);
  // Retry count 0 leaves the token the same tries as 255 (the library sends 0 as 255).
  const uint32_t afterZero = Verify(device_.Real(), "00000000", KV_USER_PIN);
  // The low byte of the result carries the tries left, so the mask compares only the kind of
  // error. afterZero keeps the whole code, including that byte, for the comparisons below.
  EXPECT_EQ(afterZero & 0xFFFFFF00u, KV_E_INCORRECT_PIN);
  logic.Fields().oldPin = "12345678";
  logic.Fields().retryText = "255";
  ASSERT_TRUE(logic.Modify().succeeded);
  // Each successful change resets the count, so one wrong try after setting 255 leaves the same
  // code as one wrong try after setting 0.
  EXPECT_EQ(Verify(device_.Real(), "00000000", KV_USER_PIN), afterZero);
  logic.Fields().retryText = "3";
  ASSERT_TRUE(logic.Modify().succeeded);
  // With 3 tries, one wrong try leaves a different count in the low byte.
  EXPECT_NE(Verify(device_.Real(), "00000000", KV_USER_PIN), afterZero);

  // A wrong old PIN comes back in the error form with the tries left.
  logic.Fields().oldPin = "87654321";
  const ActionResult wrong = logic.Modify();
  EXPECT_FALSE(wrong.succeeded);
  ASSERT_TRUE(wrong.failure);
  EXPECT_EQ(wrong.failure->operation, "修改密码");
  EXPECT_EQ(wrong.failure->code & 0xFFFFFF00u, KV_E_INCORRECT_PIN);
}

// Each refusal is decided before the token is touched; the empty Calls list at the end proves that
// no device call was made for any of them.
TEST_F(Pin, RefusalsMakeNoDeviceCall) {
  PinLogic logic(device_.Api());
  logic.Fields().newPin = "abcdefgh";
  logic.Fields().confirmation = "abcdefgi";
  EXPECT_EQ(logic.Modify().message, "新口令和确认口令不一致");

  logic.Fields().confirmation = "abcdefgh";
  // 256 lies outside the accepted range of 0 to 255. The refusal also puts the default 255 back
  // into the field and marks RetryRefused.
  logic.Fields().retryText = "256";
  EXPECT_EQ(logic.Modify().message, "请输入一个在 0 和 255 之间的整数。");
  EXPECT_TRUE(logic.RetryRefused());
  EXPECT_EQ(logic.Fields().retryText, "255");

  // A forward slash makes the path invalid, and so does an empty path.
  logic.Fields().path = "\\00/1";
  EXPECT_EQ(logic.Modify().message, "非法文件路径!");
  logic.Fields().path = "";
  EXPECT_EQ(logic.Modify().message, "非法文件路径!");
  EXPECT_TRUE(device_.Calls().empty());
}

// This test uses the unrecorded library directly, without the token fixture. The shared
// thePinPageLastType is set first so that the result does not depend on what an earlier test left
// there.
TEST(PinEdits, TypeChangesEmptyThePins) {
  thePinPageLastType = kPinTypeDeveloper;
  PinLogic logic(RealDevice());
  ASSERT_TRUE(logic.OnTypeChange(kPinTypeUser));
  EXPECT_EQ(logic.Fields().oldPin, "");
  EXPECT_EQ(logic.Fields().newPin, "");
  EXPECT_EQ(logic.Fields().confirmation, "");
  logic.Fields().oldPin = "x";
  EXPECT_FALSE(logic.OnTypeChange(kPinTypeUser));  // the same type keeps them
  EXPECT_EQ(logic.Fields().oldPin, "x");
  // Any change of type, including back to the developer PIN, empties the fields again.
  EXPECT_TRUE(logic.OnTypeChange(kPinTypeDeveloper));
  EXPECT_EQ(logic.Fields().oldPin, "");
}

}  // namespace
}  // namespace kv::tokenforge::testing
