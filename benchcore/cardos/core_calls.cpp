// The calls that frame every other: _call_begin and the two addresses without a function.
#include "cardos/card_os.h"

namespace {

CardOsOutcome CallBegin(CCardOs& os, const CardOsCall&) {
  os.SetParamMode(true);
  return CardOsOutcome::RegistersSet();  // R7 keeps its value
}

}  // namespace

void RegisterCoreCalls(CCardOsCallTable& table) {
  table.Register({0xFF00, "_call_begin", nullptr, CallBegin, false});
  // Reserved addresses that only continue after the LCALL: parameter mode and R7 stay.
  table.Register({0xFF26, "", nullptr, nullptr, false});
  table.Register({0xFF41, "", nullptr, nullptr, false});
}
