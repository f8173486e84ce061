// What the card-OS tests share: a host that records what the card OS asks of it, the
// fixture image, GBK texts, and a machine with a card OS on which single calls and short
// hand-assembled sequences run through the simulator.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cardos/card_os.h"

namespace cardos_test {

using Bytes = std::vector<uint8_t>;

class RecordingHost : public CCardOsHost {
 public:
  void OutputText(const std::string& line) override { lines.push_back(line); }
  CardInput AskInput(uint32_t length) override;
  void ShowResponse(std::span<const uint8_t> response) override { responses.emplace_back(response.begin(), response.end()); }
  // Saves the card to savePath when one is set.
  KV520::VfsResult SaveCard(KV520::CDebuggerVfs& card) override;
  void StopRun() override { ++stops; }
  // OpenSSL's generator unless a fixed source is set: a counting sequence from
  // countingRandomFrom, or a failure with failRandom.
  bool RandomBytes(std::span<uint8_t> bytes) override;

  std::vector<std::string> lines;
  std::vector<uint32_t> inputRequests;  // the length of each request
  CardInput answer;                     // what every request answers
  bool throwOnAsk = false;
  std::vector<Bytes> responses;
  std::filesystem::path savePath;
  int saves = 0;
  int stops = 0;
  std::optional<uint8_t> countingRandomFrom;
  bool failRandom = false;
};

// GBK bytes of a UTF-8 text.
std::string Gbk(const std::string& utf8);
// "*** <name> error :<GBK of utf8Text> \n"
std::string ErrorLine(const std::string& name, const std::string& utf8Text);

// The fixture image: in the root a file 0007 and the folder 1000, which is current and holds
//   0001 data 16 bytes 10 11 ... 1F   0002 data 300 bytes   0003 executable 32 bytes
//   0004 internal executable 8 bytes  0005 private key 16   0006 public key 16
//   and the folder 2000.
void BuildFixtureImage(KV520::CVirtualFileSystem& image);

// Writes a file that no load accepts as an image ("无效的文件格式"): a header whose card
// type names no row.
void WriteNotAnImage(const std::filesystem::path& path);

// The bytes of a file of an image's current folder (empty when it is missing).
Bytes FileBytes(const KV520::CVirtualFileSystem& image, uint16_t fileId);

// A machine with a card OS on a card of card type 0 and a recording host.
struct CardOsFixture {
  std::unique_ptr<SimMachine> machine = std::make_unique<SimMachine>();
  KV520::CDebuggerVfs card{0};
  RecordingHost host;
  CCardOs os{*machine, card, host};
  RegisterRecord record{};

  // Code at an address, the record's PC there.
  void Place(uint16_t origin, const Bytes& code);
  void Step(int count = 1);
  uint16_t Pc() const { return static_cast<uint16_t>(record.PC); }
  // Sets slots 0.. to the bytes, runs LCALL <address> at 0x0100 and answers R7.
  uint8_t Call(uint16_t address, const Bytes& slots);
};

}  // namespace cardos_test
