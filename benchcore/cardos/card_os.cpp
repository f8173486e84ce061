// The card OS as the simulator's trap: dispatch of reserved calls and parameter mode.
#include "cardos/card_os.h"

using KV520::VFS_OK;

CCardOs::CCardOs(SimMachine& machine, KV520::CDebuggerVfs& virtualCard, CCardOsHost& host,
                 const CCardOsCallTable& calls)
    : m_machine(machine), m_card(virtualCard), m_host(host), m_calls(calls) {
  // The constructor installs this object as the machine's trap. The destructor removes it only if
  // it is still installed, so a card OS attached later to the same machine stays hooked.
  m_machine.SetCardOsTrap(this);
}

CCardOs::~CCardOs() {
  if (m_machine.CardOsTrap() == this) m_machine.SetCardOsTrap(nullptr);
}

uint16_t CCardOs::ReservedCall(SimMachine& machine, uint16_t target, uint16_t next) {
  (void)machine;  // always the machine this card OS was made for
  const CardOsCall* call = m_calls.Find(target);
  // An address with no row returns target, so execution goes on at the called address. A known
  // call returns next instead.
  if (call == nullptr) return target;
  if (call->handler != nullptr) {
    const CardOsOutcome outcome = call->handler(*this, *call);
    // R7 gets the status's low byte only when the outcome asks for it. A failure is printed only
    // when the row has an error name.
    if (outcome.statusToR7) {
      m_machine.Registers().R[7] = static_cast<uint8_t>(outcome.status);
      if (outcome.status != VFS_OK && call->errorName != nullptr) ReportCardOsError(call->errorName, outcome.status);
    }
  }
  // Parameter mode ends here even for rows without a handler.
  if (call->endsParameterMode) SetParamMode(false);
  return next;
}

void CCardOs::SetParamMode(bool on) {
  RegisterRecord& registers = m_machine.Registers();
  // Turning the mode on twice overwrites the saved A, DPL, DPH and R0, so turning it off restores
  // the latest ones.
  if (on) {
    m_savedA = registers.A;
    m_savedDpl = registers.DPL;
    m_savedDph = registers.DPH;
    m_savedR0 = registers.R[0];
  } else {
    registers.A = m_savedA;
    registers.DPL = m_savedDpl;
    registers.DPH = m_savedDph;
    registers.R[0] = m_savedR0;
  }
  m_parameterMode = on;
}
