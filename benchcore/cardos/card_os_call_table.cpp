// The call table and the standard table of every family of calls.
#include "cardos/card_os_call_table.h"

#include <stdexcept>
#include <string>

void CCardOsCallTable::Register(const CardOsCall& call) {
  // Rows are indexed by the address minus 0xFF00, so 0xFF26 uses row 0x26. A lower address or a
  // second call at the same address throws.
  if (call.address < 0xFF00) {
    throw std::logic_error("card-OS call " + std::string(call.name) + " outside the reserved range");
  }
  std::optional<CardOsCall>& row = m_calls[call.address - 0xFF00u];
  if (row) {
    throw std::logic_error("card-OS call " + std::string(call.name) + " at the address of " + row->name);
  }
  row = call;
}

const CardOsCall* CCardOsCallTable::Find(uint16_t address) const {
  if (address < 0xFF00) return nullptr;
  const std::optional<CardOsCall>& row = m_calls[address - 0xFF00u];
  // The pointer points into the table's own row and lives as long as the table.
  return row ? &*row : nullptr;
}

const CCardOsCallTable& StandardCardOsCalls() {
  // The table is built once, on the first call. A duplicate address in any family throws from that
  // first call.
  static const CCardOsCallTable table = [] {
    CCardOsCallTable t;
    RegisterCoreCalls(t);
    RegisterDataExchangeCalls(t);
    RegisterFileCalls(t);
    RegisterCryptoCalls(t);
    RegisterFloatAndDoubleCalls(t);
    return t;
  }();
  return table;
}
