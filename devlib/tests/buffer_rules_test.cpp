// Output buffers and capacities of KVExecute, KVGenRsaKey and KVControl: what is checked
// before the exchange, what after, and what the caller's buffers and lengths hold then.
#include <ctime>

#include <gtest/gtest.h>

#include "recorded_token.h"

namespace {

using kv::devlib::testing::B;
using kv::devlib::testing::Bytes;
using kv::devlib::testing::RecordedToken;
using kv::emulator::CardRequest;
using kv::emulator::CardResponse;
using kv::emulator::TokenSession;

// Exchanges takes the commands recorded since the last take, so each count covers only the calls
// made after the previous count.
class BufferRules : public ::testing::Test {
 protected:
  size_t Exchanges() { return token.TakeCommands().size(); }

  RecordedToken token;
  // Initialised from token, which is declared first and so is built before this member.
  KVContext* ctx = token.Context();
};

TEST_F(BufferRules, ExecuteCopiesTheProgramOutputOnlyWhenItFits) {
  // A program that answers ten bytes.
  token.Token().Commands().Register(0xCF, [](const CardRequest&, TokenSession&) {
    return CardResponse::Ok(B({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  });
  uint8_t out[10] = {};
  uint32_t returned = 77;
  // Ten bytes into a capacity of nine: refused, with neither the length nor the buffer touched.
  EXPECT_EQ(KVExecute(ctx, "0001", nullptr, 0, out, 9, &returned), KV_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(returned, 77u);
  EXPECT_EQ(Bytes(out, out + 10), Bytes(10, 0));
  EXPECT_EQ(KVExecute(ctx, "0001", nullptr, 0, out, 10, &returned), KV_S_SUCCESS);
  EXPECT_EQ(returned, 10u);
  EXPECT_EQ(Bytes(out, out + 10), B({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  // The returned-length pointer is optional.
  EXPECT_EQ(KVExecute(ctx, "0001", nullptr, 0, out, 10, nullptr), KV_S_SUCCESS);
  // A null buffer with a nonzero capacity is refused.
  EXPECT_EQ(KVExecute(ctx, "0001", nullptr, 0, nullptr, 10, &returned), KV_E_INVALID_PARAMETER);

  // No output needs no buffer.
  token.Token().Commands().Register(0xCF, [](const CardRequest&, TokenSession&) { return CardResponse::Ok({}); });
  // With no output, a null buffer and zero capacity succeed, and the length is set to 0.
  EXPECT_EQ(KVExecute(ctx, "0001", nullptr, 0, nullptr, 0, &returned), KV_S_SUCCESS);
  EXPECT_EQ(returned, 0u);
}

TEST_F(BufferRules, KeyPairCapacitiesAreCheckedFirst) {
  // Sized for the 2048-bit files, 268 and 660 bytes.
  uint8_t publicKey[268], privateKey[660];
  uint32_t publicLength = 100, privateLength = 5;
  // The public capacity is checked first. 100 is below the 140 needed, so only publicLength is set
  // to the size needed and privateLength keeps its 5.
  EXPECT_EQ(KVGenRsaKey(ctx, 1024, 65537, "0001", "0002", publicKey, &publicLength, privateKey, &privateLength),
            KV_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(publicLength, 140u);
  EXPECT_EQ(privateLength, 5u);
  // With the public capacity now enough, the private capacity of 300 is raised to the 340 needed.
  // The sizes fit n + 12 and 5 × (n/2 + 4) for n modulus bytes: 128 + 12 and 5 × 68.
  privateLength = 300;
  EXPECT_EQ(KVGenRsaKey(ctx, 1024, 65537, "0001", "0002", publicKey, &publicLength, privateKey, &privateLength),
            KV_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(publicLength, 140u);
  EXPECT_EQ(privateLength, 340u);

  // A size the token does not make asks for the 2048-bit sizes first, then is refused.
  publicLength = 0, privateLength = 0;
  // 4096 bits is asked for in the 2048-bit sizes: 256 + 12 = 268.
  EXPECT_EQ(KVGenRsaKey(ctx, 4096, 65537, "0001", "0002", publicKey, &publicLength, privateKey, &privateLength),
            KV_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(publicLength, 268u);
  privateLength = 0;
  // 5 × (128 + 4) = 660.
  EXPECT_EQ(KVGenRsaKey(ctx, 4096, 65537, "0001", "0002", publicKey, &publicLength, privateKey, &privateLength),
            KV_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(privateLength, 660u);
  // Only once both capacities fit is the size itself refused.
  EXPECT_EQ(KVGenRsaKey(ctx, 4096, 65537, "0001", "0002", publicKey, &publicLength, privateKey, &privateLength),
            KV_E_INVALID_PARAMETER);
  EXPECT_EQ(KVGenRsaKey(ctx, 1024, 65537, "0001", "0002", publicKey, nullptr, privateKey, &privateLength),
            KV_E_INVALID_PARAMETER);
  // None of the calls above sent a command.
  EXPECT_EQ(Exchanges(), 0u);
}

TEST_F(BufferRules, KeyPairWithoutBuffersStaysOnTheToken) {
  token.VerifyDefaultDeveloperPin();
  uint32_t publicLength = 1000, privateLength = 1000;
  // Without buffers the key files are still made and both lengths keep their 1000.
  EXPECT_EQ(KVGenRsaKey(ctx, 512, 65537, "0001", "0002", nullptr, &publicLength, nullptr, &privateLength),
            KV_S_SUCCESS);
  EXPECT_EQ(publicLength, 1000u);
  EXPECT_EQ(privateLength, 1000u);
  uint8_t info[5];
  ASSERT_EQ(KVControl(ctx, KV_GET_EF_INFO, reinterpret_cast<const uint8_t*>("0002"), 4, info, 5, nullptr), KV_S_SUCCESS);
  // The id 0002 and the size 180 (B4 00) come back little-endian, then the file type.
  EXPECT_EQ(Bytes(info, info + 5), B({0x02, 0x00, 180, 0, FILE_TYPE_RSA_PRIVATE}));

  // With buffers the two files come back with their exact sizes.
  uint8_t publicKey[1000], privateKey[1000];
  ASSERT_EQ(KVGenRsaKey(ctx, 512, 65537, "0003", "0004", publicKey, &publicLength, privateKey, &privateLength),
            KV_S_SUCCESS);
  EXPECT_EQ(publicLength, 76u);
  EXPECT_EQ(privateLength, 180u);
  // Each key file starts with a four-byte item header; the public modulus item here has length
  // 0x40, the 64 bytes of a 512-bit modulus.
  EXPECT_EQ(Bytes(publicKey, publicKey + 4), B({0x00, 0x00, 0x00, 0x40}));
  EXPECT_EQ(Bytes(privateKey, privateKey + 4), B({0x01, 0x00, 0x00, 0x20}));
}

TEST_F(BufferRules, ControlCapacitiesBeforeAndAfterTheExchange) {
  uint8_t out[64] = {};
  uint32_t returned = 99;
  // Checked after: one exchange, then the refusal; nothing written.
  EXPECT_EQ(KVControl(ctx, KV_GET_SERIAL_NUMBER, nullptr, 0, out, 7, &returned), KV_E_INVALID_PARAMETER);
  EXPECT_EQ(Exchanges(), 1u);
  // A null buffer is also refused after an exchange: the count of 1 covers this call alone,
  // because the previous count took the earlier command.
  EXPECT_EQ(KVControl(ctx, KV_GET_SERIAL_NUMBER, nullptr, 0, nullptr, 8, &returned), KV_E_INVALID_PARAMETER);
  EXPECT_EQ(Exchanges(), 1u);
  EXPECT_EQ(returned, 99u);
  // Checked before: nothing sent.
  EXPECT_EQ(KVControl(ctx, KV_GET_DEVICE_ATR, nullptr, 0, out, 15, &returned), KV_E_INVALID_PARAMETER);
  EXPECT_EQ(KVControl(ctx, KV_GET_MANUFACTURE_DATE, nullptr, 0, out, 5, &returned), KV_E_INVALID_PARAMETER);
  EXPECT_EQ(KVControl(ctx, KV_GET_DF_AVAILABLE_SPACE, nullptr, 0, out, 3, &returned), KV_E_INVALID_PARAMETER);
  EXPECT_EQ(KVControl(ctx, KV_GET_EF_INFO, reinterpret_cast<const uint8_t*>("0001"), 4, out, 4, &returned),
            KV_E_INVALID_PARAMETER);
  EXPECT_EQ(KVControl(ctx, KV_GET_CLOCK_STATUS, nullptr, 0, out, 0, &returned), KV_E_INVALID_PARAMETER);
  // Codes that do not exist.
  for (uint32_t code : {0u, 4u, 48u, 0x23u, 0x33u, 0xFFFFFFFFu})
    EXPECT_EQ(KVControl(ctx, code, nullptr, 0, out, sizeof out, &returned), KV_E_INVALID_PARAMETER) << code;
  // Zero exchanges across all the refusals since the previous count.
  EXPECT_EQ(Exchanges(), 0u);
  EXPECT_EQ(returned, 99u);
}

// The expected bytes show the minor version before the major and the customer value little-endian.
TEST_F(BufferRules, ControlOutputsAndTheirLengths) {
  auto& hardware = token.Token().Hardware();
  hardware.cosMajor = 2;
  hardware.cosMinor = 5;
  hardware.deviceType = KV_TOKEN_TYPE_PKI;
  hardware.customer = 0x11223344;
  struct Case {
    uint32_t code;
    Bytes expected;
  } cases[] = {
      {KV_GET_COS_VERSION, B({0x05, 0x02})},
      {KV_GET_DEVICE_TYPE, B({KV_TOKEN_TYPE_PKI})},
      {KV_GET_SERIAL_NUMBER, Bytes(hardware.serial.begin(), hardware.serial.end())},
      {KV_GET_DEVICE_ATR, Bytes(hardware.atr.begin(), hardware.atr.end())},
      {KV_GET_MANUFACTURE_DATE, Bytes(hardware.manufactureDate.begin(), hardware.manufactureDate.end())},
      {KV_GET_DEVICE_USABLE_SPACE, B({0x24, 0xF2, 0x00, 0x00})},  // 61988
      {KV_GET_CUSTOMER_NAME, B({0x44, 0x33, 0x22, 0x11})},
      {KV_GET_DF_AVAILABLE_SPACE, B({0xBE, 0xF1, 0x00, 0x00})},  // 61886: an empty root
  };
  for (const Case& c : cases) {
    uint8_t out[64];
    uint32_t returned = 0;
    ASSERT_EQ(KVControl(ctx, c.code, nullptr, 0, out, sizeof out, &returned), KV_S_SUCCESS) << c.code;
    EXPECT_EQ(returned, c.expected.size()) << c.code;
    EXPECT_EQ(Bytes(out, out + returned), c.expected) << c.code;
  }
}

TEST_F(BufferRules, FileInformationAndTheClock) {
  token.VerifyDefaultDeveloperPin();
  ASSERT_EQ(KVCreateFile(ctx, "0A0B", 0x1234, FILE_TYPE_EXE), KV_S_SUCCESS);
  uint8_t out[36];
  uint32_t returned = 0;
  // The id is read case-insensitively from its first four characters; "XYZ" and the length 7
  // change nothing.
  ASSERT_EQ(KVControl(ctx, KV_GET_EF_INFO, reinterpret_cast<const uint8_t*>("0a0bXYZ"), 7, out, 5, &returned),
            KV_S_SUCCESS);
  // The id 0A0B and the size 0x1234 come back little-endian, then the type.
  EXPECT_EQ(Bytes(out, out + 5), B({0x0B, 0x0A, 0x34, 0x12, FILE_TYPE_EXE}));
  EXPECT_EQ(returned, 5u);
  EXPECT_EQ(KVControl(ctx, KV_GET_EF_INFO, reinterpret_cast<const uint8_t*>("0C0D"), 4, out, 5, &returned),
            KV_E_FILE_NOT_FOUND);

  // The clock: nine little-endian integers of the host's local time.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  ASSERT_EQ(KVControl(ctx, KV_GET_CURRENT_TIME, nullptr, 0, out, 36, &returned), KV_S_SUCCESS);
  EXPECT_EQ(returned, 36u);
  // The sixth value starts at byte 5 × 4 = 20; only its low two bytes are compared.
  EXPECT_EQ(out[20] | out[21] << 8, local.tm_year);  // sixth value: year from 1900
  // The fifth value starts at byte 16.
  EXPECT_LE(out[16], 11);                           // fifth: month from 0
  ASSERT_EQ(KVControl(ctx, KV_GET_CLOCK_STATUS, nullptr, 0, out, 1, &returned), KV_S_SUCCESS);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(returned, 1u);

  // A token without a clock: code 32 fails, code 50 says so and succeeds.
  token.Token().Hardware().clock = false;
  EXPECT_EQ(KVControl(ctx, KV_GET_CURRENT_TIME, nullptr, 0, out, 36, &returned), KV_E_UNSUPPORTED);
  returned = 0;
  ASSERT_EQ(KVControl(ctx, KV_GET_CLOCK_STATUS, nullptr, 0, out, 1, &returned), KV_S_SUCCESS);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(returned, 1u);
}

TEST_F(BufferRules, EveryFunctionChecksTheContextFirst) {
  // Every call below also passes null pointers or out-of-range values, yet the context error comes
  // first.
  KVContext closed{};
  closed.dwIndex = 0x85;
  uint32_t length = 0;
  EXPECT_EQ(KVCreateDir(&closed, nullptr, 1, 9), KV_E_INVALID_CONTEXT);
  EXPECT_EQ(KVChangeDir(&closed, nullptr), KV_E_INVALID_CONTEXT);
  EXPECT_EQ(KVEraseDir(&closed, "x"), KV_E_INVALID_CONTEXT);
  EXPECT_EQ(KVCreateFile(&closed, nullptr, 0x10000, 0), KV_E_INVALID_CONTEXT);
  EXPECT_EQ(KVWriteFile(&closed, nullptr, 0, nullptr, 1), KV_E_INVALID_CONTEXT);
  EXPECT_EQ(KVExecute(&closed, nullptr, nullptr, 5000, nullptr, 0, nullptr), KV_E_INVALID_CONTEXT);
  EXPECT_EQ(KVVerifyPin(&closed, nullptr, 1, 9), KV_E_INVALID_CONTEXT);
  EXPECT_EQ(KVChangePin(&closed, nullptr, 1, nullptr, 1, 9, 0), KV_E_INVALID_CONTEXT);
  EXPECT_EQ(KVGenRsaKey(&closed, 1, 0, nullptr, nullptr, nullptr, &length, nullptr, nullptr), KV_E_INVALID_CONTEXT);
  EXPECT_EQ(KVControl(&closed, 0, nullptr, 0, nullptr, 0, nullptr), KV_E_INVALID_CONTEXT);
  // An index within range whose slot is not open is refused the same way.
  closed.dwIndex = 5;  // a slot that is not open
  EXPECT_EQ(KVControl(&closed, KV_LED_UP, nullptr, 0, nullptr, 0, nullptr), KV_E_INVALID_CONTEXT);
  EXPECT_EQ(KVChangeDir(nullptr, "\\"), KV_E_INVALID_CONTEXT);
  EXPECT_EQ(Exchanges(), 0u);
  // The refused key-pair call left the length alone.
  EXPECT_EQ(length, 0u);
}

}  // namespace
