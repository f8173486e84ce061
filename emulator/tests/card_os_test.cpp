// The emulated token's card OS, command by command: the rights model, the image rules and
// the status words they answer, PIN tries, key pairs, control commands, and the state that
// survives a restart.
#include <filesystem>
#include <fstream>

#include <openssl/bn.h>

#include <gtest/gtest.h>

#include "emulator/emulated_token.h"
#include "platform/testing/temp_dir.h"
#include "vfs/card_type.h"

namespace {

using kv::emulator::CardResponse;
using kv::emulator::EmulatedToken;
using kv::emulator::TokenPrivateKey;
using kv::emulator::TokenSession;
using Bytes = std::vector<uint8_t>;

const std::string kDefaultUserPin = "40961375";
const std::string kDefaultDevPin = "409613754096137540961375";

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
uint8_t Lo(unsigned v) { return static_cast<uint8_t>(v); }
uint8_t Hi(unsigned v) { return static_cast<uint8_t>(v >> 8); }

// Card commands as the device library builds them.
Bytes Select(uint16_t id) { return {0, 0xA4, Lo(id), Hi(id), 0, 0}; }
// These bytes follow a fixed layout: byte 1 is the instruction, bytes 2 and 3 are P1 and P2, bytes
// 4 and 5 are the data length low byte first, and the data comes after.
Bytes CreateDir(uint16_t id, uint32_t size) {
  return {0, 0xE0, 0, 0, 0, 0, Lo(id), Hi(id), Lo(size), Hi(size), static_cast<uint8_t>(size >> 16)};
}
Bytes Erase() { return {0, 0xE4, 0, 0, 0, 0}; }
Bytes CreateFile(uint16_t id, uint16_t size, uint8_t type) {
  return {0, 0xE1, 0, 0, 5, 0, Lo(id), Hi(id), Lo(size), Hi(size), type};
}
Bytes Write(uint16_t id, uint16_t offset, const Bytes& data) {
  const unsigned n = static_cast<unsigned>(data.size());
  // The announced length is n + 4: two bytes of offset and two of count come before the data. For
  // example, 3 bytes give a length of 7.
  return Cat({0, 0xD6, Lo(id), Hi(id), Lo(n + 4), Hi(n + 4), Lo(offset), Hi(offset), Lo(n), Hi(n)}, data);
}
Bytes FileInfo(uint16_t id) { return {0, 0xCE, Lo(id), Hi(id), 0, 0}; }
Bytes DirInfo() { return {0, 0xCD, 0, 0, 0, 0}; }
Bytes VerifyUser(const std::string& pin) { return Cat({0, 0x20, 0, 0, 8, 0}, Text(pin)); }
Bytes VerifyDev(const std::string& pin) { return Cat({0, 0x20, 1, 0, 24, 0}, Text(pin)); }
// The announced length is 2n + 3: two length bytes, the two PINs and the try count. That is 19 for
// the user PIN (n = 8) and 51 for the developer PIN (n = 24).
Bytes Change(bool user, const std::string& oldPin, const std::string& newPin, uint8_t tries) {
  const uint8_t n = user ? 8 : 24;
  return Cat(Cat(Cat({0, 0x24, static_cast<uint8_t>(user ? 3 : 1), 0, static_cast<uint8_t>(2 * n + 3), 0, n}, Text(oldPin)),
                 Cat({n}, Text(newPin))),
             {tries});
}
Bytes Execute(uint16_t id, const Bytes& input) {
  return Cat({0, 0xCF, Lo(id), Hi(id), Lo(static_cast<unsigned>(input.size())), Hi(static_cast<unsigned>(input.size()))},
             input);
}
Bytes GenerateKeys(uint16_t pub, uint16_t pri, uint8_t sizeCode, uint32_t exponent) {
  // The length of 10 counts two IDs of two bytes, the size code, an exponent length of 4 and the
  // four exponent bytes, which are stored high byte first.
  return {0, 0x46, 0, 0, 10, 0, Lo(pub), Hi(pub), Lo(pri), Hi(pri), sizeCode, 4,
          static_cast<uint8_t>(exponent >> 24), static_cast<uint8_t>(exponent >> 16), Hi(exponent), Lo(exponent)};
}
Bytes SetAtr(const Bytes& atr) { return Cat({0, 0x25, 0, 0, static_cast<uint8_t>(atr.size()), 0}, atr); }
Bytes SetCustomer(const Bytes& seed) {
  return Cat({0, 0xCB, 0, 0, Hi(static_cast<unsigned>(seed.size())), Lo(static_cast<unsigned>(seed.size()))}, seed);
}

// The shortest program: LCALL 0xFF00, LCALL 0xFF01 (_exit).
const Bytes kExitProgram = {0x12, 0xFF, 0x00, 0x12, 0xFF, 0x01};

// The top byte is widened to uint32_t before the shift by 24, so a value of 0x80 or more cannot
// overflow a signed int.
uint32_t Le32(const Bytes& b, size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t{b[at + 3]} << 24; }

class CardOs : public ::testing::Test {
 protected:
  CardOs() { Restart(); }

  // A new token object on the same state folder, as after a daemon restart.
  void Restart() {
    // The old token is destroyed first, so only one object has the state folder open at a time.
    token.reset();
    token = std::make_unique<EmulatedToken>(folder, key);
  }
  CardResponse Run(const Bytes& command) { return token->Process(command, session); }
  uint16_t Sw(const Bytes& command) { return Run(command).sw; }
  // Free bytes of the current directory.
  uint32_t Free() { return Le32(Run(DirInfo()).data, 4); }

  // Members are destroyed in reverse order, so token goes before temp removes the folder it uses.
  kv::platform::testing::TempDir temp;
  std::filesystem::path folder = temp.Path() / "token";
  std::shared_ptr<const TokenPrivateKey> key =
      std::make_shared<const TokenPrivateKey>(TokenPrivateKey::Load(KV_TOKEN_KEY_FILE));
  std::unique_ptr<EmulatedToken> token;
  TokenSession session;
};

TEST_F(CardOs, ANewTokenHasAnEmptyRootWithTheDefaultPins) {
  const CardResponse info = Run(DirInfo());
  ASSERT_EQ(info.sw, 0x9000);
  EXPECT_EQ(Le32(info.data, 0), 61988u);  // the root's whole allocation
  EXPECT_EQ(Le32(info.data, 4), 61886u);
  EXPECT_EQ(Le32(info.data, 8), 0u);
  EXPECT_EQ(Sw(VerifyUser(kDefaultUserPin)), 0x9000);
  EXPECT_EQ(Sw(VerifyDev(kDefaultDevPin)), 0x9000);
}

TEST_F(CardOs, WhatEachCommandNeeds) {
  // Nothing verified.
  EXPECT_EQ(Sw(CreateDir(0x0001, 500)), 0x6D80);
  EXPECT_EQ(Sw(CreateFile(0x0010, 10, KV520::FILE_TYPE_EXE)), 0x6D80);
  EXPECT_EQ(Sw(Erase()), 0x6D80);
  EXPECT_EQ(Sw(GenerateKeys(0x20, 0x21, 1, 65537)), 0x6D80);
  EXPECT_EQ(Sw(SetAtr({0x3B})), 0x6D80);
  EXPECT_EQ(Sw(SetCustomer({1})), 0x6D80);
  EXPECT_EQ(Sw(Execute(0x0010, {})), 0x6D81);
  // The LED (50) and E7 commands answer even with nothing verified.
  EXPECT_EQ(Sw({0, 0x50, 1, 0, 0, 0}), 0x9000);
  EXPECT_EQ(Sw({0, 0xE7, 2, 0, 0, 0}), 0x9000);
  EXPECT_EQ(Sw(FileInfo(0x0010)), 0x6A82);

  // The developer PIN opens the changes of this directory, not execution.
  ASSERT_EQ(Sw(VerifyDev(kDefaultDevPin)), 0x9000);
  EXPECT_EQ(Sw(CreateFile(0x0010, 10, KV520::FILE_TYPE_EXE)), 0x9000);
  EXPECT_EQ(Sw(CreateFile(0x0011, 10, KV520::FILE_TYPE_DATA)), 0x9000);
  EXPECT_EQ(Sw(Write(0x0010, 0, kExitProgram)), 0x9000);
  EXPECT_EQ(Sw(Execute(0x0010, {})), 0x6D81);
  EXPECT_EQ(Sw(SetAtr({0x3B})), 0x9000);

  // The user PIN lets programs run.
  ASSERT_EQ(Sw(VerifyUser(kDefaultUserPin)), 0x9000);
  EXPECT_EQ(Sw(Execute(0x0010, {9, 9})), 0x9000);
  EXPECT_EQ(Sw(Execute(0x0011, {})), 0x6981);  // a data file is no program
  EXPECT_EQ(Sw(Execute(0x0012, {})), 0x6A82);
  // The command announces 5 bytes of input but only 1 follows.
  EXPECT_EQ(Sw({0, 0xCF, 0x10, 0, 5, 0, 1}), 0x6A87);  // input shorter than announced

  // A new directory starts with nothing verified, and so does its parent when it is
  // selected again.
  ASSERT_EQ(Sw(CreateDir(0x0001, 500)), 0x9000);
  EXPECT_EQ(Sw(CreateFile(0x0012, 10, KV520::FILE_TYPE_DATA)), 0x6D80);
  EXPECT_EQ(Sw(Select(0x0000)), 0x9000);
  EXPECT_EQ(Sw(CreateFile(0x0012, 10, KV520::FILE_TYPE_DATA)), 0x6D80);
  EXPECT_EQ(Sw(Execute(0x0010, {})), 0x6D81);

  // A wrong PIN takes back what the right one gave.
  ASSERT_EQ(Sw(VerifyDev(kDefaultDevPin)), 0x9000);
  // The status 0x630E is followed by the refusal below: Present clears the verified state of that
  // PIN.
  EXPECT_EQ(Sw(VerifyDev(std::string(24, 'x'))), 0x630E);
  EXPECT_EQ(Sw(CreateFile(0x0012, 10, KV520::FILE_TYPE_DATA)), 0x6D80);
}

TEST_F(CardOs, ImageRulesAndTheirStatusWords) {
  ASSERT_EQ(Sw(VerifyDev(kDefaultDevPin)), 0x9000);
  ASSERT_EQ(Sw(CreateFile(0x0010, 100, KV520::FILE_TYPE_DATA)), 0x9000);
  ASSERT_EQ(Sw(CreateDir(0x0001, 1000)), 0x9000);
  ASSERT_EQ(Sw(Select(0x3F00)), 0x9000);
  ASSERT_EQ(Sw(VerifyDev(kDefaultDevPin)), 0x9000);
  // The directory takes its 1000 bytes, and the 100-byte file takes 116, which is 16 more than its
  // data.
  EXPECT_EQ(Free(), 61886u - 1000 - 116);

  struct Case {
    const char* what;
    Bytes command;
    uint16_t sw;
  } cases[] = {
      {"directory exists", CreateDir(0x0001, 500), 0x6D82},
      {"root exists", CreateDir(0x3F00, 0), 0x6D82},
      {"file with a directory's ID", CreateFile(0x0001, 10, 1), 0x6D82},
      {"directory with a file's ID", CreateDir(0x0010, 500), 0x6A89},
      {"file exists", CreateFile(0x0010, 10, 1), 0x6A89},
      {"reserved directory ID", CreateDir(0x3F01, 500), 0x6A89},
      {"reserved file ID", CreateFile(0x0000, 10, 1), 0x6A89},
      {"directory below its header", CreateDir(0x0002, 101), 0x6A84},
      {"directory larger than the space", CreateDir(0x0002, 61886 - 1116 + 1), 0x6A84},
      {"file larger than the space", CreateFile(0x0011, 61886 - 1116 - 15, 1), 0x6A84},
      {"unknown file type", CreateFile(0x0011, 10, 5), 0x6A80},
      {"write past the end", Write(0x0010, 98, {1, 2, 3}), 0x6700},
      {"write to no file", Write(0x0011, 0, {1}), 0x6A82},
      {"write to a directory", Write(0x0001, 0, {1}), 0x6A82},
      {"select no directory", Select(0x0002), 0x6A82},
      {"select a file", Select(0x0010), 0x6A82},
      {"file information of a directory", FileInfo(0x0001), 0x6A82},
      {"create with short data", {0, 0xE0, 0, 0, 0, 0, 2, 0, 0x10}, 0x6A87},
      {"write with a wrong count", {0, 0xD6, 0x10, 0, 6, 0, 0, 0, 3, 0, 1, 2}, 0x6A87},
      {"unknown PIN type", {0, 0x20, 2, 0, 8, 0, 1, 2, 3, 4, 5, 6, 7, 8}, 0x6A86},
      {"verify with a short PIN", Cat({0, 0x20, 0, 0, 7, 0}, Text("4096137")), 0x6A87},
      {"unknown instruction", {0, 0x99, 0, 0, 0, 0}, 0x6D00},
  };
  // Each case carries its own text, so a failing expectation says which case it was.
  for (const Case& c : cases) EXPECT_EQ(Sw(c.command), c.sw) << c.what;
  EXPECT_EQ(Free(), 61886u - 1000 - 116);  // nothing refused took space

  // Folders reach two levels below the root.
  ASSERT_EQ(Sw(Select(0x0001)), 0x9000);
  ASSERT_EQ(Sw(VerifyDev(kDefaultDevPin)), 0x9000);
  // Each CreateDir enters the new directory, so the developer PIN is verified again before the
  // next level. 0x0003 would be a third level below the root, and it is refused.
  ASSERT_EQ(Sw(CreateDir(0x0002, 300)), 0x9000);
  ASSERT_EQ(Sw(VerifyDev(kDefaultDevPin)), 0x9000);
  EXPECT_EQ(Sw(CreateDir(0x0003, 150)), 0x6A81);
  // The file's data and information.
  ASSERT_EQ(Sw(Select(0x3F00)), 0x9000);
  ASSERT_EQ(Sw(VerifyDev(kDefaultDevPin)), 0x9000);
  ASSERT_EQ(Sw(Write(0x0010, 97, {7, 8, 9})), 0x9000);
  // FileInfo answers with the size, low byte first, then the file type.
  EXPECT_EQ(Run(FileInfo(0x0010)).data, (Bytes{100, 0, KV520::FILE_TYPE_DATA}));
  const KV520::CFileHeader* file = token->FileSystem().Image().FindFile(0x0010);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(Bytes(file->GetData() + 96, file->GetData() + 100), (Bytes{0, 7, 8, 9}));
}

TEST_F(CardOs, WrongPinsCountDownAndBlock) {
  ASSERT_EQ(Sw(Change(false, kDefaultDevPin, kDefaultDevPin, 3)), 0x9000);
  const std::string wrong(24, 'w');
  // The low byte of 0x63xx counts the tries left: 3 - 1 = 2 here.
  EXPECT_EQ(Sw(VerifyDev(wrong)), 0x6302);
  EXPECT_EQ(Sw(VerifyDev(kDefaultDevPin)), 0x9000);  // the right PIN refills the tries
  EXPECT_EQ(Sw(VerifyDev(wrong)), 0x6302);
  // A wrong old PIN in a change uses a try too, leaving 1.
  EXPECT_EQ(Sw(Change(false, wrong, kDefaultDevPin, 3)), 0x6301);  // the change's old PIN counts too
  Restart();                                                       // tries are kept
  // The count of 1 was stored and survives the restart, so this wrong PIN leaves 0. From then on
  // even the right PIN is answered 0x6983.
  EXPECT_EQ(Sw(VerifyDev(wrong)), 0x6300);
  EXPECT_EQ(Sw(VerifyDev(kDefaultDevPin)), 0x6983);
  EXPECT_EQ(Sw(Change(false, kDefaultDevPin, wrong, 3)), 0x6983);
  Restart();
  EXPECT_EQ(Sw(VerifyDev(kDefaultDevPin)), 0x6983);
  // The other PIN and other directories have their own tries.
  EXPECT_EQ(Sw(VerifyUser("00000000")), 0x630E);
  EXPECT_EQ(Sw(VerifyUser(kDefaultUserPin)), 0x9000);
  // A try count of 0 is refused before the old PIN is checked, so no try is used.
  EXPECT_EQ(Sw(Change(true, kDefaultUserPin, "12345678", 0)), 0x6A80);  // no tries at all
  const auto& tries = token->FileSystem().Tries(kv::emulator::PinKind::Developer);
  EXPECT_EQ(tries.left, 0);
  EXPECT_EQ(tries.limit, 3);
}

TEST_F(CardOs, AChangedPinCountsAsVerifiedAndIsKept) {
  ASSERT_EQ(Sw(Change(true, kDefaultUserPin, "abcdefgh", 200)), 0x9000);
  ASSERT_EQ(Sw(Change(false, kDefaultDevPin, std::string(24, 'D'), 255)), 0x9000);
  EXPECT_EQ(Sw(CreateFile(0x0010, 10, KV520::FILE_TYPE_EXE)), 0x9000);
  EXPECT_EQ(Sw(Write(0x0010, 0, kExitProgram)), 0x9000);
  EXPECT_EQ(Sw(Execute(0x0010, {})), 0x9000);
  Restart();
  EXPECT_EQ(Sw(CreateFile(0x0011, 10, KV520::FILE_TYPE_EXE)), 0x6D80);  // a restart verifies nothing
  // 0xC7 is 199: the limit of 200 set by the change, less this wrong try.
  EXPECT_EQ(Sw(VerifyUser(kDefaultUserPin)), 0x63C7);                    // 199 of 200 left
  EXPECT_EQ(Sw(VerifyUser("abcdefgh")), 0x9000);
  EXPECT_EQ(Sw(VerifyDev(std::string(24, 'D'))), 0x9000);
  // A 7-byte old PIN breaks the length bytes and the total size, so the command is refused before
  // any PIN is compared.
  EXPECT_EQ(Sw(Change(true, "abcdefg", "abcdefgh", 1)), 0x6A87);  // malformed change
}

TEST_F(CardOs, EraseGivesBackTheSpaceAndEndsAtTheParent) {
  ASSERT_EQ(Sw(VerifyDev(kDefaultDevPin)), 0x9000);
  ASSERT_EQ(Sw(CreateDir(0x0001, 2000)), 0x9000);
  ASSERT_EQ(Sw(Change(false, kDefaultDevPin, std::string(24, 's'), 4)), 0x9000);
  ASSERT_EQ(Sw(CreateFile(0x0010, 300, KV520::FILE_TYPE_DATA)), 0x9000);
  ASSERT_EQ(Sw(Erase()), 0x9000);
  EXPECT_EQ(Free(), 61886u);  // back in the root, with all its space
  EXPECT_EQ(Sw(CreateFile(0x0011, 10, 1)), 0x6D80);
  ASSERT_EQ(Sw(VerifyDev(kDefaultDevPin)), 0x9000);
  ASSERT_EQ(Sw(CreateDir(0x0001, 2000)), 0x9000);
  // The default developer PIN works again, so the changed PIN went with the erased directory.
  EXPECT_EQ(Sw(VerifyDev(kDefaultDevPin)), 0x9000);  // a new directory of the same ID: new PINs and tries
  EXPECT_EQ(token->FileSystem().Tries(kv::emulator::PinKind::Developer).limit, kv::emulator::kDefaultPinTries);

  // Erasing the root leaves no file system; a new root needs no PIN.
  ASSERT_EQ(Sw(Select(0x3F00)), 0x9000);
  ASSERT_EQ(Sw(VerifyDev(kDefaultDevPin)), 0x9000);
  ASSERT_EQ(Sw(Erase()), 0x9000);
  // With no root, every one of these commands answers 0x6A82.
  for (const Bytes& command : {Select(0x3F00), DirInfo(), Erase(), VerifyDev(kDefaultDevPin), CreateDir(0x0001, 500),
                               FileInfo(0x0010), Execute(0x0010, {})})
    EXPECT_EQ(Sw(command), 0x6A82);
  EXPECT_EQ(Sw({0, 0xE7, 4, 0, 0, 0}), 0x9000);  // the token's settings need no PIN then
  EXPECT_EQ(Sw(SetAtr({0x3B, 0x00})), 0x9000);
  Restart();
  EXPECT_EQ(Sw(Select(0x3F00)), 0x6A82);
  // A new root is made with size 0 and still has the same free space as a new token.
  EXPECT_EQ(Sw(CreateDir(0x3F00, 0)), 0x9000);
  EXPECT_EQ(Free(), 61886u);
  EXPECT_EQ(Sw(VerifyDev(kDefaultDevPin)), 0x9000);
}

TEST_F(CardOs, StateSurvivesARestartButTheSessionDoesNot) {
  ASSERT_EQ(Sw(VerifyDev(kDefaultDevPin)), 0x9000);
  ASSERT_EQ(Sw(CreateDir(0x0001, 3000)), 0x9000);
  ASSERT_EQ(Sw(VerifyDev(kDefaultDevPin)), 0x9000);
  ASSERT_EQ(Sw(CreateFile(0x0101, 4, KV520::FILE_TYPE_DATA)), 0x9000);
  ASSERT_EQ(Sw(Write(0x0101, 0, {0xDE, 0xAD, 0xBE, 0xEF})), 0x9000);
  ASSERT_EQ(Sw({0, 0x50, 3, 7, 0, 0}), 0x9000);
  EXPECT_EQ(token->Led().mode, kv::emulator::TokenLed::Blinking);
  EXPECT_EQ(token->Led().blinkParameter, 7);

  Restart();
  EXPECT_EQ(token->Led().mode, kv::emulator::TokenLed::Off);
  EXPECT_EQ(Le32(Run(DirInfo()).data, 8), 1u);  // the root is current again
  EXPECT_EQ(Sw(Select(0x0001)), 0x9000);
  EXPECT_EQ(Run(FileInfo(0x0101)).data, (Bytes{4, 0, KV520::FILE_TYPE_DATA}));
  const KV520::CFileHeader* file = token->FileSystem().Image().FindFile(0x0101);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(Bytes(file->GetData(), file->GetData() + 4), (Bytes{0xDE, 0xAD, 0xBE, 0xEF}));
  EXPECT_EQ(Sw(Write(0x0101, 0, {1})), 0x6D80);

  // The image is an ordinary .kvfs archive, named by card_os.conf.
  KV520::CKV520Vfs image;
  const auto name = token->FileSystem().ImageFileName();
  ASSERT_EQ(image.Load((folder / name).c_str()), KV520::VFS_OK);
  EXPECT_NE(image.FindFolder(0x0001), nullptr);
  std::size_t images = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    images += entry.path().extension() == ".kvfs";
  EXPECT_EQ(images, 1u);  // the older image is gone
}

// A save cut short by a kill leaves temporary files and possibly a complete image that
// card_os.conf does not name; the next start removes them and keeps the named state.
TEST_F(CardOs, LeftoversOfAnInterruptedSaveAreRemovedAtStart) {
  ASSERT_EQ(Sw(VerifyDev(kDefaultDevPin)), 0x9000);
  ASSERT_EQ(Sw(CreateDir(0x0001, 3000)), 0x9000);
  const auto current = token->FileSystem().ImageFileName();
  // The state alternates between two image names; this picks the one card_os.conf does not name.
  const std::string unused = current == kv::emulator::kImageFileNames[0] ? kv::emulator::kImageFileNames[1]
                                                                        : kv::emulator::kImageFileNames[0];
  // A complete copy under the unnamed image name stands for a save that finished writing but was
  // never recorded.
  std::filesystem::copy_file(folder / current, folder / unused);
  std::ofstream(folder / ".card_os.conf.0badc0de.tmp") << "image=";
  // Temporary names are a dot, the file's name, a hex tag and .tmp. notes.tmp does not match that
  // form and must stay.
  std::ofstream(folder / (std::string(".") + current + ".12ab34cd.tmp")) << "half";
  std::ofstream(folder / "notes.tmp") << "a file of the user's";

  Restart();
  EXPECT_FALSE(std::filesystem::exists(folder / ".card_os.conf.0badc0de.tmp"));
  EXPECT_FALSE(std::filesystem::exists(folder / (std::string(".") + current + ".12ab34cd.tmp")));
  EXPECT_FALSE(std::filesystem::exists(folder / unused));
  EXPECT_TRUE(std::filesystem::exists(folder / "notes.tmp")) << "only the replacement's own names go";
  EXPECT_EQ(token->FileSystem().ImageFileName(), current);
  EXPECT_EQ(Sw(Select(0x0001)), 0x9000);
}

TEST_F(CardOs, AChangeThatCannotBeStoredIsUndone) {
  ASSERT_EQ(Sw(VerifyDev(kDefaultDevPin)), 0x9000);
  ASSERT_EQ(Sw(CreateFile(0x0010, 10, KV520::FILE_TYPE_DATA)), 0x9000);
  // The next image's name is taken by a folder: the image cannot be written.
  const std::string current = token->FileSystem().ImageFileName();
  const std::string next = current == kv::emulator::kImageFileNames[0] ? kv::emulator::kImageFileNames[1]
                                                                        : kv::emulator::kImageFileNames[0];
  // A folder under the next image's name makes the image write fail, so the command answers
  // 0x65E0.
  std::filesystem::create_directories(folder / next / "blocked");
  EXPECT_EQ(Sw(CreateFile(0x0011, 10, KV520::FILE_TYPE_DATA)), 0x65E0);
  EXPECT_EQ(Sw(FileInfo(0x0011)), 0x6A82);  // not there
  EXPECT_EQ(Sw(FileInfo(0x0010)), 0x9000);
  // Only the first file's 10 + 16 bytes are used, so the refused file was rolled back.
  EXPECT_EQ(Free(), 61886u - 26);
  EXPECT_EQ(Sw(VerifyDev(std::string(24, 'x'))), 0x65E0);  // a try is used even so
  // One wrong try since the last right verify leaves 14. The used try was kept even though it
  // could not be stored.
  EXPECT_EQ(token->FileSystem().Tries(kv::emulator::PinKind::Developer).left, 14);

  std::filesystem::remove_all(folder / next);
  ASSERT_EQ(Sw(VerifyDev(kDefaultDevPin)), 0x9000);
  EXPECT_EQ(Sw(CreateFile(0x0011, 10, KV520::FILE_TYPE_DATA)), 0x9000);
  Restart();
  EXPECT_EQ(Sw(FileInfo(0x0011)), 0x9000);
}

// The modulus of a public-key file and p x q of a private-key file, as big numbers.
struct KeyNumbers {
  // Both numbers are freed by the destructor, so they are released however the test ends.
  BIGNUM* modulus = BN_new();
  BIGNUM* product = BN_new();
  ~KeyNumbers() {
    BN_free(modulus);
    BN_free(product);
  }
};

TEST_F(CardOs, KeyPairsFollowTheKeyFileLayouts) {
  ASSERT_EQ(Sw(VerifyDev(kDefaultDevPin)), 0x9000);
  const CardResponse answer = Run(GenerateKeys(0x0020, 0x0021, 1, 3));
  ASSERT_EQ(answer.sw, 0x9000);
  // Size code 1 gives a 64-byte modulus. The public file is 4 + 64 + 8 bytes; the private file is
  // five items of 4 + 32.
  ASSERT_EQ(answer.data.size(), 76u + 180u);
  const Bytes publicFile(answer.data.begin(), answer.data.begin() + 76);
  const Bytes privateFile(answer.data.begin() + 76, answer.data.end());
  EXPECT_EQ(Bytes(publicFile.begin(), publicFile.begin() + 4), (Bytes{0, 0, 0, 64}));
  // The last 4 bytes hold the exponent, 3, after a 4-byte length field.
  EXPECT_EQ(Bytes(publicFile.begin() + 68, publicFile.end()), (Bytes{0, 0, 0, 4, 0, 0, 0, 3}));  // exponent 3
  // Each private item starts with a 4-byte header ending in its length of 32; only the first
  // item's header begins with 1.
  for (int item = 0; item < 5; ++item)
    EXPECT_EQ(Bytes(privateFile.begin() + 36 * item, privateFile.begin() + 36 * item + 4),
              (Bytes{static_cast<uint8_t>(item == 0), 0, 0, 32}))
        << item;
  KeyNumbers n;
  BN_bin2bn(publicFile.data() + 4, 64, n.modulus);
  // The first two private items, at offsets 4 and 40, are multiplied, and their product must equal
  // the modulus.
  BIGNUM* p = BN_bin2bn(privateFile.data() + 4, 32, nullptr);
  BIGNUM* q = BN_bin2bn(privateFile.data() + 40, 32, nullptr);
  BN_CTX* ctx = BN_CTX_new();
  BN_mul(n.product, p, q, ctx);
  EXPECT_EQ(BN_cmp(n.modulus, n.product), 0);
  BN_CTX_free(ctx);
  BN_free(p);
  BN_free(q);

  // The files are in the directory, with the key file types.
  EXPECT_EQ(Run(FileInfo(0x0020)).data, (Bytes{76, 0, KV520::FILE_TYPE_RSA_PUBLIC}));
  EXPECT_EQ(Run(FileInfo(0x0021)).data, (Bytes{180, 0, KV520::FILE_TYPE_RSA_PRIVATE}));
  const KV520::CFileHeader* stored = token->FileSystem().Image().FindFile(0x0021);
  EXPECT_EQ(Bytes(stored->GetData(), stored->GetData() + 180), privateFile);
  // Large enough key files of the right types are reused; others are refused.
  EXPECT_EQ(Sw(GenerateKeys(0x0020, 0x0021, 1, 65537)), 0x9000);
  ASSERT_EQ(Sw(CreateFile(0x0030, 76, KV520::FILE_TYPE_DATA)), 0x9000);
  ASSERT_EQ(Sw(CreateDir(0x0031, 380)), 0x9000);
  // Select(0x0000) goes back to the parent, as in WhatEachCommandNeeds, and selecting clears what
  // was verified.
  ASSERT_EQ(Sw(Select(0x0000)), 0x9000);
  ASSERT_EQ(Sw(VerifyDev(kDefaultDevPin)), 0x9000);
  const uint32_t free = Free();
  struct Case {
    const char* what;
    Bytes command;
    uint16_t sw;
  } cases[] = {
      {"data file as public key", GenerateKeys(0x0030, 0x0040, 1, 65537), 0x6981},
      {"directory as private key", GenerateKeys(0x0041, 0x0031, 1, 65537), 0x6D82},
      {"key files too small", GenerateKeys(0x0020, 0x0021, 2, 65537), 0x6A89},
      {"one ID for both", GenerateKeys(0x0042, 0x0042, 1, 65537), 0x6A80},
      {"even exponent", GenerateKeys(0x0042, 0x0043, 1, 65536), 0x6A80},
      {"exponent 1", GenerateKeys(0x0042, 0x0043, 1, 1), 0x6A80},
      {"unknown size code", GenerateKeys(0x0042, 0x0043, 3, 65537), 0x6A80},
      {"exponent length", {0, 0x46, 0, 0, 10, 0, 0x42, 0, 0x43, 0, 1, 3, 0, 1, 0, 1}, 0x6A80},
  };
  for (const Case& c : cases) EXPECT_EQ(Sw(c.command), c.sw) << c.what;
  // No refused generation used any space.
  EXPECT_EQ(Free(), free);

  // Too little space for both files: neither is made.
  ASSERT_EQ(Sw(Select(0x0031)), 0x9000);
  ASSERT_EQ(Sw(VerifyDev(kDefaultDevPin)), 0x9000);
  // 380 - 102 = 278 bytes are free, 10 short of the 288 the pair needs.
  EXPECT_EQ(Free(), 278u);  // the pair needs 76 + 180 + 2 x 16 = 288
  EXPECT_EQ(Sw(GenerateKeys(0x0050, 0x0051, 1, 65537)), 0x6A84);
  EXPECT_EQ(Sw(FileInfo(0x0050)), 0x6A82);
}

TEST_F(CardOs, TokenSettings) {
  ASSERT_EQ(Sw(VerifyDev(kDefaultDevPin)), 0x9000);
  ASSERT_EQ(Sw(SetAtr({0x3B, 0x68, 0x00})), 0x9000);
  // The 3 bytes that were set are followed by zeros up to 16.
  const std::array<uint8_t, 16> atr = {0x3B, 0x68};
  EXPECT_EQ(token->Hardware().atr, atr);
  ASSERT_EQ(Sw(SetCustomer(Text("seed"))), 0x9000);
  const uint32_t customer = token->Hardware().customer;
  EXPECT_NE(customer, 0u);
  ASSERT_EQ(Sw(SetCustomer(Text("seed2"))), 0x9000);
  EXPECT_NE(token->Hardware().customer, customer);
  ASSERT_EQ(Sw(SetCustomer(Text("seed"))), 0x9000);
  EXPECT_EQ(token->Hardware().customer, customer);  // a seed always gives the same number
  EXPECT_EQ(Sw({0, 0xE7, 1, 0, 0, 0}), 0x9000);
  // P1 values 1, 2 and 4 of E7 are accepted in these tests; 3 is refused.
  EXPECT_EQ(Sw({0, 0xE7, 3, 0, 0, 0}), 0x6A86);
  // An ATR must have 1 to 16 bytes.
  EXPECT_EQ(Sw(SetAtr({})), 0x6A87);
  EXPECT_EQ(Sw(SetAtr(Bytes(17, 1))), 0x6A87);
  EXPECT_EQ(Sw({0, 0xCB, 0, 3, 0, 0, 1, 2}), 0x6A87);
  EXPECT_EQ(Sw({0, 0x50, 4, 0, 0, 0}), 0x6A86);
  // atr, customer and deviceType are all read again after the restart.
  Restart();
  EXPECT_EQ(token->Hardware().atr, atr);
  EXPECT_EQ(token->Hardware().customer, customer);
  EXPECT_EQ(token->Hardware().deviceType, 1);

  // Only the root's developer PIN changes them.
  ASSERT_EQ(Sw(VerifyDev(kDefaultDevPin)), 0x9000);
  ASSERT_EQ(Sw(CreateDir(0x0001, 500)), 0x9000);
  ASSERT_EQ(Sw(VerifyDev(kDefaultDevPin)), 0x9000);
  // In a subdirectory, even a verified developer PIN cannot change these settings.
  EXPECT_EQ(Sw(SetAtr({0x3B})), 0x6D80);
  EXPECT_EQ(Sw(SetCustomer({1})), 0x6D80);

  // A reset: the root, nothing verified, the LED off.
  ASSERT_EQ(Sw({0, 0x50, 1, 0, 0, 0}), 0x9000);
  // After E3, the directory information shows the same value as after a restart, nothing is
  // verified, and the LED is off.
  ASSERT_EQ(Sw({0, 0xE3, 0, 0, 0, 0}), 0x9000);
  EXPECT_EQ(Le32(Run(DirInfo()).data, 8), 1u);
  EXPECT_EQ(Sw(CreateFile(0x0010, 1, 1)), 0x6D80);
  EXPECT_EQ(token->Led().mode, kv::emulator::TokenLed::Off);

  // The clock, and a token without one.
  EXPECT_EQ(Run({0, 0xC5, 0, 0, 0, 0}).data.size(), 36u);
  // Clearing the clock flag makes the same command answer 0x6A81.
  token->Hardware().clock = false;
  EXPECT_EQ(Sw({0, 0xC5, 0, 0, 0, 0}), 0x6A81);
}

TEST_F(CardOs, UnreadableStateStopsTheStartAndNamesTheFile) {
  const auto state = folder / kv::emulator::kCardStateFileName;
  const std::string image = token->FileSystem().ImageFileName();
  token.reset();
  // Each state text is written in turn, and the error message must name the line or file at fault.
  const auto expectRefused = [&](const std::string& text, const std::string& named) {
    std::ofstream(state, std::ios::trunc) << text;
    try {
      EmulatedToken refused(folder, key);
      ADD_FAILURE() << "accepted:\n" << text;
    } catch (const kv::emulator::TokenStateError& e) {
      EXPECT_NE(std::string(e.what()).find(named), std::string::npos) << e.what();
    }
  };
  expectRefused("image=" + image + "\n[tries]\n3F00=16 15 15 15\n", "card_os.conf:3");
  // Two entries for the same directory, written in different case, are refused at the second one.
  expectRefused("image=" + image + "\n[tries]\n3F00=1 1 1 1\n3f00=2 2 2 2\n", "card_os.conf:4");
  expectRefused("image=" + image + "\n[tries]\n3F00=1 1 1\n", "card_os.conf:3");
  // An image name that leads outside the state folder is refused at the line that names it.
  expectRefused("image=../elsewhere.kvfs\n", "card_os.conf:1");
  expectRefused("[tries]\n3F00=1 1 1 1\n", "'image' is missing");
  expectRefused("image=" + image + "\nled=1\n", "card_os.conf:2");
  expectRefused("image=" + image + "\n[pins]\n", "card_os.conf:2");
  expectRefused("image=" + image + "\ntries 3F00 1 1 1 1\n", "card_os.conf:2");
  std::filesystem::remove(folder / image);
  // A missing image and an image that is not one are both reported by the image file's name.
  expectRefused("image=" + image + "\n", image);
  std::ofstream(folder / image) << "not an image";
  expectRefused("image=" + image + "\n", image);
}

}  // namespace
