// libFuzzer target: the emulated token's command processing. A fresh token (its state in
// a folder of its own) takes a sequence of arbitrary commands, aimed at every instruction
// it knows, outside a session or after a key request. After each command: the answer
// fits the answer area and the token's file system accounts for the card's whole
// capacity. After the sequence: the state stored in the folder is the state the token
// holds (a command never leaves a change it did not keep, nor keeps one it did not store).
//
// Input: a flags byte (bit 0: key request first), then up to 16 commands, each: a choice
// (below 0xE0 one of the known instructions, else the next byte is the raw INS), P1, P2,
// a data length byte (from 0xC0 on in steps of 16, up to 1184), the data and, for a
// choice with bit 6 set, raw L1 L2 bytes in place of the data's length.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <memory>
#include <vector>

#include "emulator/emulated_token.h"
#include "platform/testing/fuzz_check.h"
#include "platform/testing/temp_dir.h"
#include "vfs/card_type.h"

namespace {

using kv::emulator::CardFileSystem;
using kv::emulator::CardResponse;
using kv::emulator::EmulatedToken;
using kv::emulator::TokenSession;
using kv::platform::testing::FuzzInput;

// The instructions the token answers.
constexpr uint8_t kInstructions[] = {0x20, 0x24, 0x25, 0x46, 0x47, 0x50, 0xA4, 0xC5, 0xCA, 0xCB,
                                     0xCC, 0xCD, 0xCE, 0xCF, 0xD6, 0xE0, 0xE1, 0xE3, 0xE4, 0xE7};

std::vector<uint8_t> Command(FuzzInput& input) {
  const uint8_t choice = input.Byte();
  const uint8_t ins = choice < 0xE0 ? kInstructions[choice % std::size(kInstructions)] : input.Byte();
  std::vector<uint8_t> command{0x00, ins, input.Byte(), input.Byte()};
  // L1 L2 as the device library sends them: the data length, low byte first; a choice
  // with bit 6 set gives the raw two bytes instead.
  const uint8_t lengthByte = input.Byte();
  const size_t length = lengthByte < 0xC0 ? lengthByte : (lengthByte - 0xC0u) * 16u + 0xC0u;
  const auto [bytes, taken] = input.Take(length);
  if (choice & 0x40 && choice < 0xE0) {
    command.push_back(input.Byte());
    command.push_back(input.Byte());
  } else {
    command.push_back(static_cast<uint8_t>(taken));
    command.push_back(static_cast<uint8_t>(taken >> 8));
  }
  command.insert(command.end(), bytes, bytes + taken);
  return command;
}

// The image as its archive bytes.
std::string ArchiveBytes(KV520::CKV520Vfs& image, const std::filesystem::path& file) {
  KV_FUZZ_CHECK(image.Save(file.c_str()) == KV520::VFS_OK);
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void CheckSpace(CardFileSystem& files) {
  if (!files.HasRoot()) return;
  KV520::CKV520Vfs& image = files.Image();
  KV_FUZZ_CHECK(image.GetFolderStatistics(*image.GetRoot()).GetTotalSize() ==
                KV520::CardCapacity(image.GetCardType()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static kv::platform::testing::TempDir folder("kv520-token-fuzz-");
  static const auto key = std::make_shared<const kv::emulator::TokenPrivateKey>(
      kv::emulator::TokenPrivateKey::Load(KV_TOKEN_KEY_FILE));
  const std::filesystem::path state = folder.Path() / "token";
  std::filesystem::remove_all(state);
  std::filesystem::create_directory(state);
  std::filesystem::permissions(state, std::filesystem::perms::owner_all);

  kv::emulator::TokenOptions options;
  options.programBudget = 20000;  // enough for short programs; keeps runaway ones quick
  EmulatedToken token(state, key, options);
  FuzzInput input(data, size);
  TokenSession session;
  if (input.Byte() & 1) {
    const std::vector<uint8_t> keyRequest{0x00, 0x47, 0x47, 0x4B, 0x00, 0x00};
    KV_FUZZ_CHECK(token.Process(keyRequest, session).sw == 0x9000);
  }
  for (int n = 0; n < 16 && !input.Empty(); ++n) {
    const std::vector<uint8_t> command = Command(input);
    const CardResponse response = token.Process(command, session);
    KV_FUZZ_CHECK(response.data.size() <= kv::emulator::kMaxAnswerData);
    CheckSpace(token.FileSystem());
  }

  // What the token holds is what it stored.
  CardFileSystem stored(state);
  CardFileSystem& held = token.FileSystem();
  KV_FUZZ_CHECK(stored.HasRoot() == held.HasRoot());
  KV_FUZZ_CHECK(stored.ImageFileName() == held.ImageFileName());
  KV_FUZZ_CHECK(stored.FormatCardState("x") == held.FormatCardState("x"));
  if (held.HasRoot()) {
    KV_FUZZ_CHECK(ArchiveBytes(stored.Image(), folder.Path() / "stored.kvfs") ==
                  ArchiveBytes(held.Image(), folder.Path() / "held.kvfs"));
  }
  KV_FUZZ_CHECK(kv::emulator::LoadOrCreateHardware(state) == token.Hardware());
  return 0;
}
