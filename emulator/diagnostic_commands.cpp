// Commands for tests of the transport: an echo that can take its time, an echo whose answer
// is damaged on its way, the token's traffic counters, and a sink for long commands.
#include <chrono>
#include <thread>

#include "emulator/emulated_token.h"

namespace kv::emulator {

void RegisterDiagnosticCommands(EmulatedToken& token) {
  token.Commands().Register(kEchoIns, [](const CardRequest& request, TokenSession&) {
    const unsigned delayMs = request.p1 | request.p2 << 8;
    if (delayMs != 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    if (request.data.size() > kMaxAnswerData) return CardResponse::Status(sw::kWrongLength);
    return CardResponse::Ok({request.data.begin(), request.data.end()});
  });
  token.Commands().Register(kDamagedEchoIns, [](const CardRequest& request, TokenSession&) {
    if (request.data.size() > kMaxAnswerData) return CardResponse::Status(sw::kWrongLength);
    CardResponse response = CardResponse::Ok({request.data.begin(), request.data.end()});
    if (request.p1 != 0) response.damage.reportsSent = request.p1;
    if (request.p2 != 0) response.damage.badOffsetReport = request.p2 - 1u;
    return response;
  });
  token.Commands().Register(kStatisticsIns, [&token](const CardRequest&, TokenSession&) {
    const TokenStatistics& s = token.Statistics();
    std::vector<uint8_t> out;
    for (uint32_t v : {s.commands, s.reports, s.interleavedReports, s.malformedReports, s.keyRequests})
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return CardResponse::Ok(std::move(out));
  });
  token.Commands().Register(kDiscardIns, [](const CardRequest&, TokenSession&) {
    return CardResponse::Status(sw::kSuccess);
  });
}

}  // namespace kv::emulator
