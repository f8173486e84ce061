// The hardware information page's logic against the emulated token, with and without a
// clock, and the answers only a real token gives played by the device table.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "pages_token.h"
#include "tokenforge/pages/hardware_info_logic.h"

namespace kv::tokenforge::testing {
namespace {

class HardwareInfo : public PagesToken {
 protected:
  // Rewrites one line of the token's hardware.conf while the daemon is stopped.
  void SetHardware(const std::string& key, const std::string& value) {
    daemon_.Stop();
    const std::filesystem::path file = daemon_.StateDir() / "token-0" / "hardware.conf";
    std::ifstream in(file);
    std::stringstream out;
    bool found = false;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind(key + "=", 0) == 0) {
        line = key + "=" + value;
        found = true;
      }
      out << line << "\n";
    }
    if (!found) out << key << "=" << value << "\n";
    in.close();
    std::ofstream(file) << out.str();
    daemon_.Start();
  }
  // Makes KVControl answer `result` for `code` and pass every other code on.
  void Fail(uint32_t code, uint32_t result) {
    device_.Api().Control = [this, code, result](KVContext* c, uint32_t op, const uint8_t* in, uint32_t inLength,
                                                 uint8_t* out, uint32_t capacity, uint32_t* returned) {
      return op == code ? result : device_.Real().Control(c, op, in, inLength, out, capacity, returned);
    };
  }
};

TEST_F(HardwareInfo, ATokenWithAClockIsAKVWardenAndEveryValueIsFormatted) {
  SetHardware("serial", "0123456789ABCDEF");
  SetHardware("cos_version", "2.3");
  SetHardware("manufacture_date", "12 3 5 14 7 9");
  SetHardware("customer", "48879");
  HardwareInfoLogic logic(device_.Api());
  const ActionResult result = logic.GetInfo();
  ASSERT_TRUE(result.succeeded) << result.message;
  const HardwareInfoFields& f = logic.Fields();
  EXPECT_EQ(f.serialNumber, "0123456789ABCDEF");
  EXPECT_EQ(f.cosVersion, "2.03");
  EXPECT_EQ(f.manufactureDate, "12-03-05 14:07:09");
  EXPECT_EQ(f.usableSpace, "60K");
  EXPECT_EQ(f.customerNumber, "0000BEEF");
  EXPECT_EQ(f.atr.size(), 32u);
  EXPECT_EQ(f.productName, "KVWarden");
  EXPECT_EQ(f.clock.size(), 19u);  // YYYY-MM-DD hh:mm:ss of the token's clock
  EXPECT_EQ(f.clock[4], '-');
  EXPECT_EQ(device_.Controls(),
            (std::vector<uint32_t>{KV_GET_SERIAL_NUMBER, KV_GET_DEVICE_USABLE_SPACE, KV_GET_CUSTOMER_NAME,
                                   KV_GET_CLOCK_STATUS, KV_GET_CURRENT_TIME, KV_GET_MANUFACTURE_DATE,
                                   KV_GET_DEVICE_ATR, KV_GET_COS_VERSION}));
  EXPECT_EQ(device_.Calls().back(), "KVClose");
}

TEST_F(HardwareInfo, ATokenWithoutClockIsAKV520) {
  SetHardware("clock", "0");
  HardwareInfoLogic logic(device_.Api());
  ASSERT_TRUE(logic.GetInfo().succeeded);
  EXPECT_EQ(logic.Fields().productName, "KV520");
  EXPECT_EQ(logic.Fields().clock, "不支持该功能");
  EXPECT_EQ(logic.Fields().cosVersion, "2.01");
  EXPECT_EQ(device_.Count("KVControl"), 7);  // no time read
}

TEST_F(HardwareInfo, ClockBranchesOfTheLibraryAndTheToken) {
  struct Case {
    const char* name;
    uint32_t code;
    uint32_t result;
    const char* product;
    const char* clock;
  } cases[] = {
      {"library without the query", KV_GET_CLOCK_STATUS, KV_E_INVALID_PARAMETER, "KV520", "不支持该功能"},
      {"broken clock chip", KV_GET_CURRENT_TIME, kClockBrokenStatus, "KVWarden", "时钟损坏"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fail(c.code, c.result);
    HardwareInfoLogic logic(device_.Api());
    ASSERT_TRUE(logic.GetInfo().succeeded);
    EXPECT_EQ(logic.Fields().productName, c.product);
    EXPECT_EQ(logic.Fields().clock, c.clock);
    EXPECT_FALSE(logic.Fields().cosVersion.empty());  // the chain went on
  }
}

TEST_F(HardwareInfo, AFailureEmptiesTheValuesButTheProductAndClock) {
  HardwareInfoLogic logic(device_.Api());
  ASSERT_TRUE(logic.GetInfo().succeeded);
  Fail(KV_GET_DEVICE_ATR, KV_E_COMM_ERROR);
  const ActionResult result = logic.GetInfo();
  EXPECT_EQ(result.failure, (DeviceFailure{"获取KV520硬件信息", KV_E_COMM_ERROR}));
  const HardwareInfoFields& f = logic.Fields();
  EXPECT_EQ(f.productName, "KVWarden");
  EXPECT_FALSE(f.clock.empty());
  for (const std::string* field : {&f.serialNumber, &f.cosVersion, &f.manufactureDate, &f.usableSpace,
                                   &f.customerNumber, &f.atr})
    EXPECT_EQ(*field, "");
  EXPECT_EQ(device_.Calls().back(), "KVClose");

  // A failing time read other than the broken clock ends the chain.
  Fail(KV_GET_CURRENT_TIME, KV_E_COMM_ERROR);
  EXPECT_FALSE(logic.GetInfo().succeeded);
  EXPECT_EQ(logic.Fields().clock, "");

  // Nothing of an earlier token stays when the next read finds none.
  daemon_.Stop();
  EXPECT_EQ(logic.GetInfo().message, "未找到加密锁");
  EXPECT_EQ(logic.Fields().productName, "");
}

}  // namespace
}  // namespace kv::tokenforge::testing
