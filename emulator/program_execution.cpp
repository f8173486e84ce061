// Running token programs on the emulated token: a fresh 8051 per run, the card OS on a
// copy of the token's image, and the copy taken back only when the run ends well.
#include "emulator/program_execution.h"

#include <cstdio>
#include <memory>
#include <string>

#include "cardos/card_os.h"
#include "emulator/emulated_token.h"
#include "sim51/sim_machine.h"
#include "token_card_os_host.h"

namespace kv::emulator {
namespace {

constexpr uint8_t kResetStackPointer = 0x07;  // the 8051's SP after a reset

std::string LogPrefix(const EmulatedToken& token, uint16_t programId) {
  char id[5];
  std::snprintf(id, sizeof id, "%04X", programId);
  return "kvtokend: " + token.StateFolder().filename().string() + ": program " + id + ": ";
}

// Makes the card the token's image, in the same directory, and stores it.
bool TakeBackCard(CardFileSystem& fs, const KV520::CDebuggerVfs& card) {
  KV520::CKV520Vfs& image = fs.Image();
  image = card;
  KV520::EnterSameFolder(image, card);
  return fs.Commit();
}

}  // namespace

CardResponse RunProgram(EmulatedToken& token, const KV520::CFileHeader& program, std::span<const uint8_t> input) {
  if (input.size() > INPUT_BUFFER_SIZE) return CardResponse::Status(sw::kWrongDataLength);
  CardFileSystem& fs = token.FileSystem();

  auto machine = std::make_unique<SimMachine>();
  if (program.GetSize() != 0) machine->SimWriteCode(program.GetData(), 0, program.GetSize());
  KV520::CDebuggerVfs card(fs.Image());  // the current directory comes along
  TokenCardOsHost host(input, LogPrefix(token, program.GetId()), LogToStandardError);
  CCardOs os(*machine, card, host);
  os.WriteInputBlock(input);

  RegisterRecord registers{};
  registers.PC = CODE_ADDRESS_BASE;
  registers.SP = kResetStackPointer;
  const CardProgramRun run = RunToExit(os, registers, token.Options().programBudget, &token.StopRequested());

  if (run.stopped) {
    // The daemon is ending: its server sends no answer once it stops, so the caller sees
    // its token go away. The run is dropped like any that does not reach _exit.
    host.Log("stopped: the token is shutting down");
    return CardResponse::Status(sw::kProgramBudgetExceeded);
  }
  if (!run.exited) {
    host.Log("stopped: no _exit within " + std::to_string(run.instructions) + " instructions");
    return CardResponse::Status(sw::kProgramBudgetExceeded);
  }
  if (host.Response().size() > kMaxAnswerData) {
    host.Log("refused: a response of " + std::to_string(host.Response().size()) + " bytes (at most " +
             std::to_string(kMaxAnswerData) + " fit an answer)");
    return CardResponse::Status(sw::kResponseTooLong);
  }
  if (host.KeepCard() && card.IsModified() && !TakeBackCard(fs, card)) {
    host.Log("its file changes could not be stored");
    return CardResponse::Status(sw::kFileSystemError);
  }
  return CardResponse::Ok(host.Response());
}

}  // namespace kv::emulator
