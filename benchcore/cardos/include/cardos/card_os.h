// The card operating system of a token program running on the simulated 8051: it serves
// the LCALLs to 0xFF00-0xFFFF and parameter mode for one machine, on one virtual card,
// for one host.
//
// The debug driver makes one for its session (its machine, its theVirtualCard, its
// dialogs); the emulated token makes one per program run. A card OS owns none of the
// three: the card is the caller's image object (theVirtualCard() names it here), used in
// its current folder.
//
// Calling sequence of a token program:
//   LCALL 0xFF00          parameter mode on (A, DPL, DPH and R0 saved)
//   MOV A,#x / ADD A,#n   per argument byte: slot n = x (nothing else changes)
//   LCALL <call>          the call runs, puts its status into R7, restores A, DPL, DPH
//                         and R0, leaves parameter mode and continues after the LCALL
#pragma once

#include <atomic>

#include <cstdint>
#include <span>
#include <string>

#include "cardos/card_os_call_table.h"
#include "cardos/card_os_host.h"
#include "cardos/debugger_vfs.h"
#include "cardos_crypto/digest_buffer.h"
#include "sim51/sim_machine.h"

// The input block in XDATA that a program finds filled when it starts: its length as two
// bytes big-endian, then the bytes.
constexpr uint16_t INPUT_LENGTH_ADDRESS = 0x0800;  // wInLen
constexpr uint16_t INPUT_BUFFER_ADDRESS = 0x0802;  // pbInBuff
constexpr uint32_t INPUT_BUFFER_SIZE = 256;

class CCardOs : public SimCardOsTrap {
 public:
  // Installs itself as the machine's card-OS trap; the destructor removes it again. The
  // machine, the card, the host and the table must outlive the card OS.
  CCardOs(SimMachine& machine, KV520::CDebuggerVfs& virtualCard, CCardOsHost& host,
          const CCardOsCallTable& calls = StandardCardOsCalls());
  ~CCardOs() override;
  CCardOs(const CCardOs&) = delete;
  CCardOs& operator=(const CCardOs&) = delete;

  // ---- The trap (called by the simulator) ----
  // A call of the table runs and execution continues at `next`; 0xFF26 and 0xFF41 only
  // continue at `next`; any other reserved address is a jump to it.
  uint16_t ReservedCall(SimMachine& machine, uint16_t target, uint16_t next) override;
  bool ParameterMode() const override { return m_parameterMode; }

  // On: saves A, DPL, DPH and R0 of the machine's current registers (again on a second
  // entry) and turns parameter mode on. Off: restores the four and turns it off. The
  // registers are those of the instruction being executed (SimMachine::Registers()).
  void SetParamMode(bool on);

  // ---- What the calls work with ----
  SimMachine& Machine() const { return m_machine; }
  KV520::CDebuggerVfs& theVirtualCard() const { return m_card; }
  CCardOsHost& Host() const { return m_host; }
  // The digest buffer: the digest of the last SHA-1 final or signature, checked by
  // signature verification; zero at the start.
  CardDigestBuffer& DigestBuffer() { return m_digest; }

  // Prints "*** <name> error :<text> \n" through the host: the text of the status as the
  // virtual card gives it (for status 1 its detail), or the text the caller gives.
  void ReportCardOsError(const char* errorName, KV520::VfsResult status);
  void ReportCardOsError(const char* errorName, const char* text);

  // ---- Input block and runs ----
  // Before the first run of a session: asks the host for input (256 bytes offered) and,
  // when it was accepted, writes the input block. Answers the writes' status, 0 when the
  // request was not accepted or input was asked before, 1 when asking threw.
  KV520::VfsResult PrepareInputData();
  // Writes the input block: the length (big-endian) and the bytes. More than 256 bytes
  // answer VFS_E_INVALID_LENGTH and write nothing.
  KV520::VfsResult WriteInputBlock(std::span<const uint8_t> input);

  // Whether the program called _exit since the card OS was made or ClearExit() was called.
  bool HasExited() const { return m_exited; }
  void ClearExit() { m_exited = false; }
  void NoteExit() { m_exited = true; }

 private:
  SimMachine& m_machine;
  KV520::CDebuggerVfs& m_card;
  CCardOsHost& m_host;
  const CCardOsCallTable& m_calls;
  bool m_parameterMode = false;
  uint8_t m_savedA = 0;
  uint8_t m_savedDpl = 0;
  uint8_t m_savedDph = 0;
  uint8_t m_savedR0 = 0;
  bool m_inputAsked = false;
  bool m_exited = false;
  CardDigestBuffer m_digest{};
};

// Runs the machine from the record's PC until the program calls _exit, `maxInstructions`
// instructions ran or `stop` (when given) is raised, clearing the PC's upper 16 bits
// before each step as the driver's run loop does. Clears the card OS's exit mark first.
// The stop flag is read every few thousand instructions, so a raised flag ends the run
// within a fraction of a millisecond.
struct CardProgramRun {
  bool exited = false;
  bool stopped = false;  // ended by the stop flag
  uint64_t instructions = 0;
};
CardProgramRun RunToExit(CCardOs& os, RegisterRecord& record, uint64_t maxInstructions,
                         const std::atomic<bool>* stop = nullptr);

// The output line of a failed call: "*** <name> error :<text> \n".
std::string FormatCardOsErrorLine(const char* errorName, const char* text);

// The caption and the lead of the message that lists a configuration's problems.
extern const char* const kVirtualCardErrorCaption;
extern const char* const kVirtualCardErrorLead;
