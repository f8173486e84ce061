// The run page's logic against the emulated token, running a real SDCC-built program that
// answers its input followed by AA BB.
#include <gtest/gtest.h>

#include "pages_token.h"
#include "tokenforge/pages/run_logic.h"

namespace kv::tokenforge::testing {
namespace {

class Run : public PagesToken {
 protected:
  // The whole test is skipped when the echo program cannot be built and installed.
  void SetUp() override {
    if (!InstallEchoProgram()) GTEST_SKIP() << "no token program to run (SDCC missing)";
  }
  // Shown takes the first OutputLength bytes of the output buffer, which is what the page
  // displays.
  Bytes Shown(const RunLogic& logic) const {
    return Bytes(logic.Output().begin(), logic.Output().begin() + logic.OutputLength());
  }
};

// A last input byte of 0x39 is sent as 0x3A. The echo answers 01 02 3A AA BB, five bytes, and the
// page shows one byte fewer, so the final BB is left out.
TEST_F(Run, ALast39IsSentAs3AAndTheAnswerShownOneByteShorter) {
  RunLogic logic(device_.Api());
  logic.Fields().inputLength = 3;
  const Bytes input = {0x01, 0x02, 0x39};
  const ActionResult result = logic.Run(input.data(), 256);
  ASSERT_TRUE(result.succeeded) << result.message;
  EXPECT_EQ(logic.OutputLength(), 4);  // five bytes came back
  EXPECT_EQ(Shown(logic), (Bytes{0x01, 0x02, 0x3A, 0xAA}));
  EXPECT_EQ(logic.Fields().status, "成功，返回长度 4");
  EXPECT_EQ(logic.Input()[2], 0x3A);  // the buffer keeps the raised byte
  EXPECT_EQ(device_.Paths(), std::vector<std::string>{"\\"});
  EXPECT_EQ(device_.Calls(), (std::vector<std::string>{"KVEnum", "KVEnum", "KVOpen", "KVChangeDir", "KVVerifyPin",
                                                        "KVExecute", "KVClose"}));
}

// With an input length of 0, the byte 0x39 is neither raised nor sent. The answer AA BB is shown
// in full with length 2, because the one-byte shortening applies only after a raised byte.
TEST_F(Run, WithoutInputTheProgramRunsAndThe39RuleDoesNotApply) {
  RunLogic logic(device_.Api());
  logic.Fields().inputLength = 0;
  const Bytes input = {0x39};
  ASSERT_TRUE(logic.Run(input.data(), 1).succeeded);
  EXPECT_EQ(Shown(logic), (Bytes{0xAA, 0xBB}));
  EXPECT_EQ(logic.Fields().status, "成功，返回长度 2");
}

// The replaced Execute returns 0 bytes after the raised 0x39. Shortening by one would give -1, and
// the shown length is held at 0 instead.
TEST_F(Run, AnAnswerOfOneByteAfterARaisedByteShowsZeroNotMinusOne) {
  RunLogic logic(device_.Api());
  device_.Api().Execute = [](KVContext*, const char*, const uint8_t*, uint32_t, uint8_t*, uint32_t, uint32_t* n) {
    *n = 0;
    return static_cast<uint32_t>(KV_S_SUCCESS);
  };
  logic.Fields().inputLength = 1;
  const Bytes input = {0x39};
  ASSERT_TRUE(logic.Run(input.data(), 1).succeeded);
  EXPECT_EQ(logic.OutputLength(), 0);
  EXPECT_EQ(logic.Fields().status, "成功，返回长度 0");
}

// The first run, with no raised byte, shows 10 20 AA BB with length 4, and the later cases must
// leave exactly that in place.
TEST_F(Run, RefusalsAndFailuresKeepTheLastAnswer) {
  RunLogic logic(device_.Api());
  logic.Fields().inputLength = 2;
  const Bytes input = {0x10, 0x20};
  ASSERT_TRUE(logic.Run(input.data(), 2).succeeded);
  device_.Clear();

  struct Case {
    const char* pin;
    const char* path;
    std::string message;
  } cases[] = {
      {"4096137", "\\0001", "请输入8位的用户口令!"},
      {"40961375", "\\00/1", "非法文件路径!"},
      {"40961375", "0001", "非法文件路径!"},  // no directory before the ID
      {"40961375", "", "非法文件路径!"},
  };
  for (const Case& c : cases) {
    logic.Fields().userPin = c.pin;
    logic.Fields().path = c.path;
    EXPECT_EQ(logic.Run(input.data(), 2).message, c.message);
  }
  EXPECT_TRUE(device_.Calls().empty());

  logic.Fields().userPin = "40961376";
  logic.Fields().path = "\\0001";
  // A wrong user PIN fails at KVVerifyPin, so the program is never executed, yet the token is
  // still closed once.
  const ActionResult wrongPin = logic.Run(input.data(), 2);
  ASSERT_TRUE(wrongPin.failure);
  EXPECT_EQ(wrongPin.failure->operation, "运行KV520文件");
  EXPECT_EQ(wrongPin.failure->code & 0xFFFFFF00u, KV_E_INCORRECT_PIN);
  EXPECT_EQ(device_.Count("KVExecute"), 0);
  EXPECT_EQ(device_.Count("KVClose"), 1);

  logic.Fields().userPin = "40961375";
  logic.Fields().path = "\\0009";
  // Even a failure on the device leaves the status and the shown answer from the first run
  // untouched.
  EXPECT_EQ(logic.Run(input.data(), 2).failure, (DeviceFailure{"运行KV520文件", KV_E_FILE_NOT_FOUND}));
  EXPECT_EQ(logic.Fields().status, "成功，返回长度 4");
  EXPECT_EQ(Shown(logic), (Bytes{0x10, 0x20, 0xAA, 0xBB}));
}

}  // namespace
}  // namespace kv::tokenforge::testing
