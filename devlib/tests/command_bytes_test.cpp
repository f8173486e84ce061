// The card commands of the directory, file, PIN, key-pair and control functions, as they
// leave the library (recorded at the transport and deciphered), and the argument checks
// that send nothing.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/testing/settings_folder_cases.h"
#include "platform/testing/temp_dir.h"
#include "recorded_token.h"

namespace {

using kv::devlib::testing::B;
using kv::devlib::testing::Bytes;
using kv::devlib::testing::Concat;
using kv::devlib::testing::RecordedToken;
using kv::emulator::CardRequest;
using kv::emulator::CardResponse;
using kv::emulator::TokenSession;

// The user PIN is exactly 8 bytes and the developer PIN exactly 24: VerifyPin and ChangePin refuse
// 7 and 8 bytes for the wrong kind, so these arrays set the only lengths that are sent.
const uint8_t kUserPin[8] = {'1', '2', '3', '4', '5', '6', '7', '8'};
const uint8_t kDevPin[24] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l',
                             'm', 'n', 'o', 'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x'};

// Copies the first n PIN bytes so that expected commands can be built with Concat.
Bytes Pin(const uint8_t* pin, size_t n) { return Bytes(pin, pin + n); }

class CommandBytes : public ::testing::Test {
 protected:
  // The one command the last call sent.
  Bytes Sent() {
    // TakeCommands empties the recording, so each Sent or ExpectNothingSent sees only the commands
    // since the previous take; CreateDirectory relies on this when it counts two commands after
    // Sent has taken one.
    auto commands = token.TakeCommands();
    EXPECT_EQ(commands.size(), 1u);
    // An empty result keeps the comparison failing, rather than indexing into an empty vector,
    // when no command was recorded.
    return commands.empty() ? Bytes{} : commands[0];
  }
  void ExpectNothingSent() { EXPECT_TRUE(token.TakeCommands().empty()); }

  RecordedToken token;
  // ctx is set from token, so token must stay declared above it: members are built in declaration
  // order.
  KVContext* ctx = token.Context();
};

// The directory command's data is a type byte (00 root, 01 or 02 below), the ID low byte first
// ("3F01" gives 01 3F, the root gives 00 3F), then the size as three bytes low first: 0x012345
// gives 45 23 01.
TEST_F(CommandBytes, CreateDirectory) {
  KVCreateDir(ctx, "\\", 0, KV_ROOT_DIR);
  EXPECT_EQ(Sent(), B({0x00, 0xE0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00}));
  // A null or empty path also sends a root command, one per call.
  KVCreateDir(ctx, nullptr, 0, KV_ROOT_DIR);
  KVCreateDir(ctx, "", 0, KV_ROOT_DIR);
  EXPECT_EQ(token.TakeCommands().size(), 2u);
  KVCreateDir(ctx, "3F01", 0x012345, KV_SUB_DIR);
  EXPECT_EQ(Sent(), B({0x00, 0xE0, 0x00, 0x00, 0x00, 0x00, 0x01, 0x3F, 0x45, 0x23, 0x01}));
  KVCreateDir(ctx, "0002", 0x7F012345, KV_SUB_DIR);  // the size's high byte is dropped
  EXPECT_EQ(Sent(), B({0x00, 0xE0, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x45, 0x23, 0x01}));

  // Each refusal sends nothing: the root with a nonzero size, the root type with an explicit
  // "3F00", an unknown type 2, and a subdirectory without an ID.
  EXPECT_EQ(KVCreateDir(ctx, "\\", 1, KV_ROOT_DIR), KV_E_INVALID_PARAMETER);
  EXPECT_EQ(KVCreateDir(ctx, "3F00", 0, KV_ROOT_DIR), KV_E_INVALID_PARAMETER);
  EXPECT_EQ(KVCreateDir(ctx, "0001", 200, 2), KV_E_INVALID_PARAMETER);
  EXPECT_EQ(KVCreateDir(ctx, nullptr, 200, KV_SUB_DIR), KV_E_INVALID_PARAMETER);
  ExpectNothingSent();
}

TEST_F(CommandBytes, EraseDirectory) {
  // Erasing takes no ID: a named directory is refused, while null and empty each send the bare 00
  // E4 command.
  EXPECT_EQ(KVEraseDir(ctx, "0001"), KV_E_INVALID_PARAMETER);
  ExpectNothingSent();
  KVEraseDir(ctx, nullptr);
  KVEraseDir(ctx, "");
  EXPECT_EQ(token.TakeCommands(), (std::vector<Bytes>{B({0, 0xE4, 0, 0, 0, 0}), B({0, 0xE4, 0, 0, 0, 0})}));
}

TEST_F(CommandBytes, CreateFile) {
  // Sizes travel as 16 bits, so 0x10000 is refused before sending and 0xFFFF is the largest that
  // goes out (FF FF).
  EXPECT_EQ(KVCreateFile(ctx, "0001", 0x10000, FILE_TYPE_DATA), KV_E_DF_SIZE);
  ExpectNothingSent();
  KVCreateFile(ctx, "A0B1", 0xFFFF, FILE_TYPE_DATA);
  EXPECT_EQ(Sent(), B({0x00, 0xE1, 0x00, 0x00, 0x05, 0x00, 0xB1, 0xA0, 0xFF, 0xFF, 0x01}));
  // 0x1FF sends only FF in the type byte.
  KVCreateFile(ctx, "0002", 16, 0x1FF);  // the type's low byte, unchecked
  EXPECT_EQ(Sent(), B({0x00, 0xE1, 0x00, 0x00, 0x05, 0x00, 0x02, 0x00, 0x10, 0x00, 0xFF}));
}

TEST_F(CommandBytes, WriteFileInChunksOf1020) {
  // Creating the file needs the developer PIN; the TakeCommands that follows throws away those
  // setup commands, so only the write's chunks are counted.
  token.VerifyDefaultDeveloperPin();
  ASSERT_EQ(KVCreateFile(ctx, "0001", 4000, FILE_TYPE_DATA), KV_S_SUCCESS);
  token.TakeCommands();
  Bytes data(2500);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);

  ASSERT_EQ(KVWriteFile(ctx, "0001", 16, data.data(), 2500), KV_S_SUCCESS);
  const auto commands = token.TakeCommands();
  ASSERT_EQ(commands.size(), 3u);
  struct Chunk {
    uint32_t offset, n;
    size_t from;
  } chunks[] = {{16, 1020, 0}, {1036, 1020, 1020}, {2056, 460, 2040}};
  for (size_t i = 0; i < 3; ++i) {
    const Chunk& c = chunks[i];
    // The header's length is n+4, covering the offset and count words. For n=1020 that is 1024,
    // which gives 00 04; each word goes low byte first.
    const Bytes head = B({0x00, 0xD6, 0x01, 0x00, static_cast<int>((c.n + 4) & 0xFF), static_cast<int>((c.n + 4) >> 8),
                          static_cast<int>(c.offset & 0xFF), static_cast<int>(c.offset >> 8),
                          static_cast<int>(c.n & 0xFF), static_cast<int>(c.n >> 8)});
    EXPECT_EQ(commands[i], Concat(head, Bytes(data.begin() + c.from, data.begin() + c.from + c.n))) << i;
  }

  EXPECT_EQ(KVWriteFile(ctx, "0001", 7, nullptr, 0), KV_S_SUCCESS);  // nothing to write
  // Offsets travel as 16 bits: a write that would pass 0xFFFF is refused.
  EXPECT_EQ(KVWriteFile(ctx, "0001", 0xFFF0, data.data(), 0x10), KV_E_INVALID_PARAMETER);
  EXPECT_EQ(KVWriteFile(ctx, "0001", 0x10000, data.data(), 1), KV_E_INVALID_PARAMETER);
  EXPECT_EQ(KVWriteFile(ctx, "0001", 0, nullptr, 4), KV_E_INVALID_PARAMETER);
  ExpectNothingSent();
  // 0xFFEF+0x10 ends at 0xFFFF, which still fits, so it is sent. The token refuses it because the
  // file holds only 4000 bytes. Its length byte is 0x14, which is 16+4.
  EXPECT_EQ(KVWriteFile(ctx, "0001", 0xFFEF, data.data(), 0x10), KV_E_OFFSET_BEYOND);  // sent; past the file
  EXPECT_EQ(Sent(), Concat(B({0x00, 0xD6, 0x01, 0x00, 0x14, 0x00, 0xEF, 0xFF, 0x10, 0x00}),
                           Bytes(data.begin(), data.begin() + 16)));
}

TEST_F(CommandBytes, ExecuteTakesAtMost1024InputBytes) {
  Bytes input(1025, 0x5A);
  uint8_t out[16];
  // 1025 input bytes, or a null input with a nonzero length, are refused before sending; 1024 is
  // the largest accepted.
  EXPECT_EQ(KVExecute(ctx, "0001", input.data(), 1025, out, sizeof out, nullptr), KV_E_INVALID_PARAMETER);
  EXPECT_EQ(KVExecute(ctx, "0001", nullptr, 3, out, sizeof out, nullptr), KV_E_INVALID_PARAMETER);
  ExpectNothingSent();
  KVExecute(ctx, "1234", input.data(), 1024, out, sizeof out, nullptr);
  // The ID goes in P1/P2 low byte first ("1234" gives 34 12), and the length 1024 as 00 04.
  EXPECT_EQ(Sent(), Concat(B({0x00, 0xCF, 0x34, 0x12, 0x00, 0x04}), Bytes(1024, 0x5A)));
}

TEST_F(CommandBytes, VerifyPin) {
  EXPECT_EQ(KVVerifyPin(ctx, kUserPin, 7, KV_USER_PIN), KV_E_INVALID_PARAMETER);
  EXPECT_EQ(KVVerifyPin(ctx, kDevPin, 8, KV_DEV_PIN), KV_E_INVALID_PARAMETER);
  EXPECT_EQ(KVVerifyPin(ctx, kDevPin, 24, 2), KV_E_INVALID_PARAMETER);
  EXPECT_EQ(KVVerifyPin(ctx, nullptr, 8, KV_USER_PIN), KV_E_INVALID_PARAMETER);
  ExpectNothingSent();
  // P1 tells the PIN kind (00 user, 01 developer), and the length follows low byte first.
  KVVerifyPin(ctx, kUserPin, 8, KV_USER_PIN);
  EXPECT_EQ(Sent(), Concat(B({0x00, 0x20, 0x00, 0x00, 0x08, 0x00}), Pin(kUserPin, 8)));
  KVVerifyPin(ctx, kDevPin, 24, KV_DEV_PIN);
  EXPECT_EQ(Sent(), Concat(B({0x00, 0x20, 0x01, 0x00, 0x18, 0x00}), Pin(kDevPin, 24)));
}

TEST_F(CommandBytes, ChangePinAndItsTryByte) {
  EXPECT_EQ(KVChangePin(ctx, kUserPin, 8, kUserPin, 7, KV_USER_PIN, 5), KV_E_INVALID_PARAMETER);
  // Developer-length PINs under the user kind are refused, as is kind 7.
  EXPECT_EQ(KVChangePin(ctx, kDevPin, 24, kDevPin, 24, KV_USER_PIN, 5), KV_E_INVALID_PARAMETER);
  EXPECT_EQ(KVChangePin(ctx, kUserPin, 8, kUserPin, 8, 7, 5), KV_E_INVALID_PARAMETER);
  ExpectNothingSent();
  // The try byte is the count's low byte, with 0 sent as FF: 0x105 gives 05.
  for (const auto& [tries, sent] : {std::pair{0u, 0xFF}, {5u, 0x05}, {0x105u, 0x05}}) {
    KVChangePin(ctx, kUserPin, 8, kUserPin + 0, 8, KV_USER_PIN, tries);
    // The length 0x13 = 19 is the old length byte, 8 old PIN bytes, the new length byte, 8 new PIN
    // bytes and the try byte.
    const Bytes expected = Concat(Concat(Concat(B({0x00, 0x24, 0x03, 0x00, 0x13, 0x00, 0x08}), Pin(kUserPin, 8)),
                                         Concat(B({0x08}), Pin(kUserPin, 8))),
                                  B({sent}));
    EXPECT_EQ(Sent(), expected) << tries;
  }
  KVChangePin(ctx, kDevPin, 24, kDevPin, 24, KV_DEV_PIN, 255);
  const Bytes sent = Sent();
  // For developer PINs that is 0x33 = 51 data bytes, and 6+51 = 57 in all. Byte 31 = 6+1+24 is the
  // new PIN's length byte, and byte 56 is the try byte.
  ASSERT_EQ(sent.size(), 57u);
  EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 7), B({0x00, 0x24, 0x01, 0x00, 0x33, 0x00, 0x18}));
  EXPECT_EQ(sent[31], 0x18);
  EXPECT_EQ(sent[56], 0xFF);
}

TEST_F(CommandBytes, GenerateKeyPair) {
  uint32_t publicLength = 76, privateLength = 180;
  KVGenRsaKey(ctx, 512, 3, "0A01", "0B02", nullptr, &publicLength, nullptr, &privateLength);
  // Both IDs go low byte first ("0A01" gives 01 0A); the exponent closes the command as four bytes
  // high first, 3 giving 00 00 00 03.
  EXPECT_EQ(Sent(), B({0x00, 0x46, 0x00, 0x00, 0x0A, 0x00, 0x01, 0x0A, 0x02, 0x0B, 0x01, 0x04, 0x00, 0x00, 0x00, 0x03}));
  publicLength = 268, privateLength = 660;
  KVGenRsaKey(ctx, 0x10800, 0x01020304, "0001", "0002", nullptr, &publicLength, nullptr, &privateLength);
  EXPECT_EQ(Sent(), B({0x00, 0x46, 0x00, 0x00, 0x0A, 0x00, 0x01, 0x00, 0x02, 0x00, 0x04, 0x04, 0x01, 0x02, 0x03, 0x04}));
}

TEST_F(CommandBytes, LedCodes) {
  // The LED action is P1 (1 up, 2 down, 3 wink). Wink puts the low byte of its four-byte
  // little-endian value in P2, so 0x105 gives 05. A three-byte value is refused.
  KVControl(ctx, KV_LED_UP, nullptr, 0, nullptr, 0, nullptr);
  KVControl(ctx, KV_LED_DOWN, nullptr, 0, nullptr, 0, nullptr);
  const uint8_t value[4] = {0x05, 0x01, 0x00, 0x00};  // 0x00000105
  KVControl(ctx, KV_LED_WINK, value, 4, nullptr, 0, nullptr);
  EXPECT_EQ(token.TakeCommands(), (std::vector<Bytes>{B({0, 0x50, 1, 0, 0, 0}), B({0, 0x50, 2, 0, 0, 0}),
                                                      B({0, 0x50, 3, 0x05, 0, 0})}));
  EXPECT_EQ(KVControl(ctx, KV_LED_WINK, value, 3, nullptr, 0, nullptr), KV_E_INVALID_PARAMETER);
  ExpectNothingSent();
}

TEST_F(CommandBytes, CustomerSeedGivesItsLengthBigEndian) {
  const uint8_t seed[300] = {0xAB, 0xCD};
  KVControl(ctx, KV_SET_CUSTOMER_NAME, seed, 2, nullptr, 0, nullptr);
  // Unlike the other commands, this length is high byte first: 2 gives 00 02.
  EXPECT_EQ(Sent(), B({0x00, 0xCB, 0x00, 0x00, 0x00, 0x02, 0xAB, 0xCD}));
  KVControl(ctx, KV_SET_CUSTOMER_NAME, seed, 256, nullptr, 0, nullptr);
  // 256 seed bytes are accepted (6+256 = 262 bytes sent); 300 and 0 are refused.
  EXPECT_EQ(Bytes(Sent()).size(), 262u);
  EXPECT_EQ(KVControl(ctx, KV_SET_CUSTOMER_NAME, seed, 300, nullptr, 0, nullptr), KV_E_INVALID_PARAMETER);
  EXPECT_EQ(KVControl(ctx, KV_SET_CUSTOMER_NAME, seed, 0, nullptr, 0, nullptr), KV_E_INVALID_PARAMETER);
  ExpectNothingSent();
}

// The developer-PIN verification that the set-ATR code sends first.
Bytes VerifyDeveloperPin(const std::string& pin) {
  Bytes padded(pin.begin(), pin.end());
  // The PIN is zero-padded to 24 bytes, so "abc" is followed by 21 zeros and the length byte is
  // always 0x18.
  padded.resize(24, 0);
  return Concat(B({0x00, 0x20, 0x01, 0x00, 0x18, 0x00}), padded);
}

TEST_F(CommandBytes, SetAtrVerifiesTheDeveloperPinOfTheSetting) {
  kv::platform::testing::TempDir config;
  // Settings are read from kv520/kv520_32.ini under this XDG_CONFIG_HOME, here a fresh empty
  // folder.
  kv::platform::testing::ScopedEnv xdg("XDG_CONFIG_HOME", config.Path().string());
  const uint8_t atr[17] = {0x3B, 0x02, 0x14, 0x50};
  // Only the four given ATR bytes are sent, with length 04 00.
  const Bytes setAtr = B({0x00, 0x25, 0x00, 0x00, 0x04, 0x00, 0x3B, 0x02, 0x14, 0x50});

  // Without a settings file: the card type's default developer PIN.
  EXPECT_EQ(KVControl(ctx, KV_SET_DEVICE_ATR, atr, 4, nullptr, 0, nullptr), KV_S_SUCCESS);
  EXPECT_EQ(token.TakeCommands(), (std::vector<Bytes>{VerifyDeveloperPin("409613754096137540961375"), setAtr}));

  std::filesystem::create_directories(config.Path() / "kv520");
  const auto file = config.Path() / "kv520" / "kv520_32.ini";
  // The DeveloperPin of another section and the comment line are ignored. The section and key
  // match regardless of case, and the spaces around the key and value are dropped, giving "abc".
  std::ofstream(file) << "; the PIN code 33 verifies\n[Other]\nDeveloperPin=no\n[KVControl]\n developerpin = abc \n";
  KVControl(ctx, KV_SET_DEVICE_ATR, atr, 4, nullptr, 0, nullptr);
  EXPECT_EQ(token.TakeCommands(), (std::vector<Bytes>{VerifyDeveloperPin("abc"), setAtr}));
  // The setting's text goes as its GBK bytes, as every program of the kit sends a PIN.
  std::ofstream(file) << "[KVControl]\nDeveloperPin=口令\n";
  KVControl(ctx, KV_SET_DEVICE_ATR, atr, 4, nullptr, 0, nullptr);
  EXPECT_EQ(token.TakeCommands(), (std::vector<Bytes>{VerifyDeveloperPin("\xBF\xDA\xC1\xEE"), setAtr}));

  // Arguments and settings that cannot be used send nothing.
  EXPECT_EQ(KVControl(ctx, KV_SET_DEVICE_ATR, atr, 17, nullptr, 0, nullptr), KV_E_INVALID_PARAMETER);
  EXPECT_EQ(KVControl(ctx, KV_SET_DEVICE_ATR, atr, 0, nullptr, 0, nullptr), KV_E_INVALID_PARAMETER);
  // A 25-character setting exceeds the 24-byte PIN field and is refused, with neither command
  // sent.
  std::ofstream(file) << "[KVControl]\nDeveloperPin=" << std::string(25, 'x') << "\n";
  EXPECT_EQ(KVControl(ctx, KV_SET_DEVICE_ATR, atr, 4, nullptr, 0, nullptr), KV_E_INVALID_PARAMETER);
  ExpectNothingSent();
}

// A PIN planted in a settings folder that another user owns or may write in is not sent:
// the set-ATR code fails as for a settings file it cannot read.
TEST_F(CommandBytes, SetAtrSendsNoPinOfAFolderOthersControl) {
  const uint8_t atr[4] = {0x3B, 0x02, 0x14, 0x50};
  const Bytes setAtr = B({0x00, 0x25, 0x00, 0x00, 0x04, 0x00, 0x3B, 0x02, 0x14, 0x50});
  for (const auto& c : kv::platform::testing::SettingsFolderCases()) {
    SCOPED_TRACE(c.name);
    kv::platform::testing::TempDir config;
    kv::platform::testing::ScopedEnv xdg("XDG_CONFIG_HOME", config.Path().string());
    std::filesystem::create_directory(config.Path() / "kv520");
    std::ofstream(config.Path() / "kv520" / "kv520_32.ini") << "[KVControl]\nDeveloperPin=planted\n";
    // The file is written first, then the case changes the folder's owner or permissions.
    c.Apply(config.Path() / "kv520");
    const uint32_t result = KVControl(ctx, KV_SET_DEVICE_ATR, atr, 4, nullptr, 0, nullptr);
    const std::vector<Bytes> sent{VerifyDeveloperPin("planted"), setAtr};
    EXPECT_EQ(token.TakeCommands(), c.Trusted() ? sent : std::vector<Bytes>{});
    if (!c.Trusted()) {
      EXPECT_EQ(result, KV_E_INVALID_PARAMETER);
    }
  }
}

TEST_F(CommandBytes, OtherControlCodes) {
  uint8_t out[64];
  // Only the first byte of the device type is used, as P1; the 9 is not sent.
  KVControl(ctx, KV_SET_DEVICE_TYPE, B({4, 9}).data(), 2, nullptr, 0, nullptr);
  EXPECT_EQ(Sent(), B({0x00, 0xE7, 0x04, 0x00, 0x00, 0x00}));
  KVControl(ctx, KV_RESET_DEVICE, nullptr, 0, nullptr, 0, nullptr);
  EXPECT_EQ(Sent(), B({0x00, 0xE3, 0x00, 0x00, 0x00, 0x00}));
  KVControl(ctx, KV_GET_DF_AVAILABLE_SPACE, nullptr, 0, out, 4, nullptr);
  EXPECT_EQ(Sent(), B({0x00, 0xCD, 0x00, 0x00, 0x00, 0x00}));
  // The file ID goes in P1/P2 low byte first, so "3F01" gives 01 3F; a three-character ID is
  // refused.
  KVControl(ctx, KV_GET_EF_INFO, reinterpret_cast<const uint8_t*>("3F01"), 4, out, 5, nullptr);
  EXPECT_EQ(Sent(), B({0x00, 0xCE, 0x01, 0x3F, 0x00, 0x00}));
  KVControl(ctx, KV_GET_CURRENT_TIME, nullptr, 0, out, 36, nullptr);
  EXPECT_EQ(Sent(), B({0x00, 0xC5, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(KVControl(ctx, KV_SET_DEVICE_TYPE, nullptr, 1, nullptr, 0, nullptr), KV_E_INVALID_PARAMETER);
  EXPECT_EQ(KVControl(ctx, KV_GET_EF_INFO, reinterpret_cast<const uint8_t*>("3F0"), 3, out, 5, nullptr),
            KV_E_INVALID_PARAMETER);
  ExpectNothingSent();
}

}  // namespace
