// libFuzzer target: the card OS's call dispatch on the simulator. A program's memory
// holds bytes of the input, then a sequence of calls runs, each an LCALL to a call of the
// table with parameter slots from the input, so generic pointers, lengths, file IDs,
// handles and modes are arbitrary. Every call must continue after its LCALL, leave code
// memory as it was (calls never write it), keep the virtual card's space whole and hand
// the host only well-formed output; AddressSanitizer catches any access outside the
// simulator's memories and the card's buffers.
//
// Input: a byte n, then n x 8 bytes written to XDATA from 0x0000 and to DATA from 0x30;
// then calls, each a byte choosing the call (the n-th row of the table) and 12 slots.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "cardos/card_os.h"
#include "cardos/debugger_vfs.h"
#include "platform/testing/fuzz_check.h"
#include "vfs/card_type.h"
#include "vfs/file_header.h"

namespace {

using kv::platform::testing::FuzzInput;

// A host that checks what the card OS hands it.
class CheckingHost : public CCardOsHost {
 public:
  void OutputText(const std::string& line) override { KV_FUZZ_CHECK(!line.empty() && line.back() == '\n'); }
  CardInput AskInput(uint32_t length) override {
    KV_FUZZ_CHECK(length <= 256);
    CardInput answer;
    answer.accepted = (inputAnswer & 1) != 0;
    answer.length = std::min<uint32_t>(inputAnswer, 256);
    for (size_t i = 0; i < answer.bytes.size(); ++i) answer.bytes[i] = static_cast<uint8_t>(i * 13 + inputAnswer);
    return answer;
  }
  void ShowResponse(std::span<const uint8_t> response) override { KV_FUZZ_CHECK(response.size() <= 0xFFFF); }
  KV520::VfsResult SaveCard(KV520::CDebuggerVfs& card) override {
    KV_FUZZ_CHECK(card.HasTree());
    return KV520::VFS_OK;
  }
  void StopRun() override {}
  bool RandomBytes(std::span<uint8_t> bytes) override {
    for (uint8_t& byte : bytes) byte = counter++;
    return true;
  }

  uint8_t inputAnswer = 0;
  uint8_t counter = 0;
};

void AddFile(KV520::CVirtualFileSystem& card, uint16_t id, uint8_t type, size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + id);
  KV520::CFileHeader* file = nullptr;
  KV_FUZZ_CHECK(card.NewFile(id, type, static_cast<uint32_t>(size), &file) == KV520::VFS_OK);
  KV_FUZZ_CHECK(card.WriteFile(file, 0, static_cast<uint32_t>(size), bytes.data()) == KV520::VFS_OK);
  KV_FUZZ_CHECK(card.CloseFile(file) == KV520::VFS_OK);
}

// The card every input starts from: files of every type and a 512-bit key pair in the
// current folder 1000, a sub-folder 2000.
const KV520::CDebuggerVfs& StartCard() {
  static const KV520::CDebuggerVfs card = [] {
    KV520::CDebuggerVfs made(0);
    AddFile(made, 0x0007, KV520::FILE_TYPE_DATA, 8);
    KV_FUZZ_CHECK(made.CreateFolder(0x1000, 6000) == KV520::VFS_OK);
    KV_FUZZ_CHECK(made.EnterFolder(0x1000) == KV520::VFS_OK);
    AddFile(made, 0x0001, KV520::FILE_TYPE_DATA, 16);
    AddFile(made, 0x0002, KV520::FILE_TYPE_DATA, 300);
    AddFile(made, 0x0003, KV520::FILE_TYPE_EXE, 32);
    AddFile(made, 0x0004, KV520::FILE_TYPE_INTERNAL_EXE, 8);
    KV_FUZZ_CHECK(made.GenerateRsaKeyPair(0x0005, 0x0006, 512) == KV520::VFS_OK);
    AddFile(made, 0x0008, KV520::FILE_TYPE_RSA_PRIVATE, 16);
    KV_FUZZ_CHECK(made.CreateFolder(0x2000, 200) == KV520::VFS_OK);
    return made;
  }();
  return card;
}

// The addresses of the table's rows.
const std::vector<uint16_t>& CallAddresses() {
  static const std::vector<uint16_t> addresses = [] {
    std::vector<uint16_t> found;
    for (uint32_t a = 0xFF00; a <= 0xFFFF; ++a) {
      if (StandardCardOsCalls().Find(static_cast<uint16_t>(a)) != nullptr) found.push_back(static_cast<uint16_t>(a));
    }
    return found;
  }();
  return addresses;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  auto machine = std::make_unique<SimMachine>();
  KV520::CDebuggerVfs card(StartCard());
  CheckingHost host;
  CCardOs os(*machine, card, host);

  for (size_t i = 0; i < machine->XDATA.size(); ++i) machine->XDATA[i] = static_cast<uint8_t>(i * 31 + (i >> 8));
  const auto [memory, memorySize] = input.Take(input.Byte() * 8u);
  std::copy_n(memory, memorySize, machine->XDATA.begin());
  std::copy_n(memory, std::min<size_t>(memorySize, 0xD0), machine->DATA.begin() + 0x30);
  host.inputAnswer = memorySize > 0 ? memory[0] : 0;

  const std::vector<uint16_t>& calls = CallAddresses();
  const std::vector<uint8_t> codeBefore(machine->CODE.begin(), machine->CODE.end());
  RegisterRecord record{};
  record.SP = 0x07;
  for (int n = 0; n < 32 && !input.Empty(); ++n) {
    const uint16_t address = calls[input.Byte() % calls.size()];
    const auto [slots, slotCount] = input.Take(12);
    std::fill(machine->ParamSlots.begin(), machine->ParamSlots.end(), 0);
    std::copy_n(slots, slotCount, machine->ParamSlots.begin());
    // LCALL address at 0x0100; the code bytes are put back afterwards.
    machine->CODE[0x0100] = 0x12;
    machine->CODE[0x0101] = static_cast<uint8_t>(address >> 8);
    machine->CODE[0x0102] = static_cast<uint8_t>(address);
    record.PC = 0x0100;
    record.SP = 0x07;
    machine->SimStep(record);
    KV_FUZZ_CHECK((record.PC & 0xFFFF) == 0x0103);
    std::copy_n(codeBefore.begin() + 0x0100, 3, machine->CODE.begin() + 0x0100);
    KV_FUZZ_CHECK(std::equal(codeBefore.begin(), codeBefore.end(), machine->CODE.begin()));
    if (card.HasTree()) {
      KV_FUZZ_CHECK(card.GetFolderStatistics(*card.GetRoot()).GetTotalSize() == KV520::CardCapacity(0));
    }
  }
  return 0;
}
