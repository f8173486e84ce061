// The table of card-OS calls: which function answers an LCALL to a reserved address
// (0xFF00-0xFFFF) and under which name its failures are printed.
//
// Each family of calls registers its rows from its own file (RegisterFileCalls, ...);
// StandardCardOsCalls() is the table of every family, built once.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "vfs/vfs_result.h"

class CCardOs;
struct CardOsCall;

// What a call leaves for the dispatcher to do with R7.
struct CardOsOutcome {
  KV520::VfsResult status = KV520::VFS_OK;
  // True: the status goes into R7 and, when not 0, is printed under the call's error name.
  // False: the call has set its registers itself (a float result, a comparison) or leaves
  // R7 as it was (_exit); nothing is printed.
  bool statusToR7 = true;

  static CardOsOutcome Status(KV520::VfsResult status) { return CardOsOutcome{status, true}; }
  static CardOsOutcome RegistersSet() { return CardOsOutcome{KV520::VFS_OK, false}; }
};

// Runs one call on the card OS: reads the slots, does the work, writes the results.
using CardOsHandler = CardOsOutcome (*)(CCardOs& os, const CardOsCall& call);

// One row of the table.
struct CardOsCall {
  uint16_t address = 0;             // 0xFF00-0xFFFF
  const char* name = "";            // the call's name ("_open")
  const char* errorName = nullptr;  // name its failures are printed under ("_read"); null: never printed
  CardOsHandler handler = nullptr;  // null: the address does nothing but continue after the LCALL
  bool endsParameterMode = true;    // false for _call_begin and the addresses without a function
};

class CCardOsCallTable {
 public:
  // Adds a row. Throws std::logic_error for an address below 0xFF00 or one already taken:
  // two families claiming an address is a fault of the program, found when the table is
  // built.
  void Register(const CardOsCall& call);
  // The row of a reserved address, or null (an LCALL there is a plain jump).
  const CardOsCall* Find(uint16_t address) const;

 private:
  std::array<std::optional<CardOsCall>, 256> m_calls;  // indexed by address - 0xFF00
};

// The table with every family registered.
const CCardOsCallTable& StandardCardOsCalls();

// The families. Core: _call_begin (0xFF00) and the two addresses without a function
// (0xFF26, 0xFF41). Data exchange: _exit, _get_input, _set_response. Files: _create,
// _open, _close, _read, _write, _get_file_info. Cryptography (0xFF30-0xFF3E, 0xFF40):
// DES and triple DES, SHA-1, RSA, MD5, random bytes. Float and double (0xFF50-0xFF59,
// 0xFF70-0xFF80, 0xFF90-0xFF97, 0xFFA0-0xFFAF, 0xFFC0-0xFFC3): arithmetic, the
// mathematical functions, comparisons and conversions.
void RegisterCoreCalls(CCardOsCallTable& table);
void RegisterDataExchangeCalls(CCardOsCallTable& table);
void RegisterFileCalls(CCardOsCallTable& table);
void RegisterCryptoCalls(CCardOsCallTable& table);
void RegisterFloatAndDoubleCalls(CCardOsCallTable& table);
