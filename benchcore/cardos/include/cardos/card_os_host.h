// What the card OS needs from the program it runs in: the debug driver plays the caller
// with dialogs and the IDE's output window, the emulated token with the command that
// started the program, tests with a recording host.
//
// Every method is called on the thread that runs the program, inside the instruction that
// makes the call. Only AskInput may throw: _get_input then goes on as if nothing was
// entered, and the input block before a run answers 1. The others must not throw.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "vfs/vfs_result.h"

namespace KV520 {
class CDebuggerVfs;
}

// The caller's answer to a request for input bytes.
struct CardInput {
  bool accepted = false;              // closed with OK (rather than closed otherwise)
  uint32_t length = 0;                // the length chosen by the caller, 0-256
  std::array<uint8_t, 256> bytes{};   // the input buffer; zero where nothing was entered
};

class CCardOsHost {
 public:
  virtual ~CCardOsHost() = default;

  // One finished line for the output window: GBK bytes, ending in a line feed
  // ("*** _read/_write error :文件读写越界 \n").
  virtual void OutputText(const std::string& line) = 0;

  // Asks the caller for input, offering `length` (0-256) zero bytes to fill in. The card
  // OS uses what the answer's buffer holds: _get_input writes exactly the `length` bytes
  // it asked for however the request ended; the input block before a run takes the
  // answer's length and bytes when it was accepted.
  virtual CardInput AskInput(uint32_t length) = 0;

  // The program's response (0 to 0xFFFF bytes). The debugger shows at most the first 256.
  virtual void ShowResponse(std::span<const uint8_t> response) = 0;

  // Keeps the virtual card after the program's _exit: the debugger saves it to its image
  // file, the emulated token takes it into its own state. Answers VFS_OK or the failure
  // (VFS_E_UNKNOWN with the card's detail when the card's own Save failed). Never called
  // for a card without a tree.
  virtual KV520::VfsResult SaveCard(KV520::CDebuggerVfs& card) = 0;

  // Ends the run after _exit (the debugger raises its stop flag and tells the IDE).
  virtual void StopRun() = 0;

  // Fills `bytes` from a cryptographic random source; false when the source failed.
  // The default draws from OpenSSL's RAND_bytes.
  virtual bool RandomBytes(std::span<uint8_t> bytes);
};
