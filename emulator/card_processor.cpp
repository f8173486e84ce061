// Dispatch of card commands by INS.
#include "emulator/card_processor.h"

namespace kv::emulator {

CardRequest CardRequest::Parse(std::span<const uint8_t> c) {
  CardRequest r;
  r.cla = c[0];
  r.ins = c[1];
  r.p1 = c[2];
  r.p2 = c[3];
  r.l1 = c[4];
  r.l2 = c[5];
  r.data = c.subspan(kCommandHeaderSize);
  r.bytes = c;
  return r;
}

std::vector<uint8_t> CardResponse::Bytes() const {
  std::vector<uint8_t> out = data;
  out.push_back(static_cast<uint8_t>(sw >> 8));
  out.push_back(static_cast<uint8_t>(sw));
  return out;
}

void CardCommandProcessor::Register(uint8_t ins, CommandHandler handler) {
  handlers_[ins] = std::move(handler);
}

CardResponse CardCommandProcessor::Process(std::span<const uint8_t> command, TokenSession& session) const {
  if (command.size() < kCommandHeaderSize || command.size() > kMaxCommandBytes)
    return CardResponse::Status(sw::kWrongLength);
  const CardRequest request = CardRequest::Parse(command);
  const CommandHandler& handler = handlers_[request.ins];
  if (!handler) return CardResponse::Status(sw::kInsNotSupported);
  CardResponse response = handler(request, session);
  if (response.data.size() > kMaxAnswerData) return CardResponse::Status(sw::kInternalError);
  return response;
}

}  // namespace kv::emulator
