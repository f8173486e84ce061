// The command processor: dispatch by INS and the answers for what no handler covers.
#include "emulator/card_processor.h"

#include <gtest/gtest.h>

namespace {

using kv::emulator::CardCommandProcessor;
using kv::emulator::CardRequest;
using kv::emulator::CardResponse;
using kv::emulator::TokenSession;

TEST(CardCommandProcessor, DispatchesByInsAndPassesTheParsedCommand) {
  CardCommandProcessor processor;
  CardRequest seen;
  processor.Register(0xA4, [&](const CardRequest& r, TokenSession&) {
    seen = r;
    return CardResponse::Ok({static_cast<uint8_t>(r.data.size())});
  });
  TokenSession session;
  const std::vector<uint8_t> command = {0x00, 0xA4, 0x01, 0x3F, 0x02, 0x00, 0xAA, 0xBB};
  const CardResponse r = processor.Process(command, session);
  EXPECT_EQ(r.sw, 0x9000);
  EXPECT_EQ(r.data, std::vector<uint8_t>{2});
  EXPECT_EQ(seen.ins, 0xA4);
  EXPECT_EQ(seen.p1, 0x01);
  EXPECT_EQ(seen.p2, 0x3F);
  EXPECT_EQ(seen.l1, 0x02);
  EXPECT_EQ(r.Bytes(), (std::vector<uint8_t>{2, 0x90, 0x00}));
}

TEST(CardCommandProcessor, UnhandledShortAndOversizeAnswers) {
  CardCommandProcessor processor;
  TokenSession session;
  const std::vector<uint8_t> unknown = {0x00, 0x99, 0, 0, 0, 0};
  EXPECT_EQ(processor.Process(unknown, session).sw, 0x6D00);
  const std::vector<uint8_t> tooShort = {0x00, 0x99, 0};
  EXPECT_EQ(processor.Process(tooShort, session).sw, 0x6700);

  processor.Register(0x99, [](const CardRequest&, TokenSession&) {
    return CardResponse::Ok(std::vector<uint8_t>(1023, 1));  // one byte past the answer area
  });
  EXPECT_EQ(processor.Process(unknown, session).sw, 0x6F00);
  processor.Register(0x99, [](const CardRequest&, TokenSession&) { return CardResponse::Status(0x6A82); });
  EXPECT_EQ(processor.Process(unknown, session).sw, 0x6A82);  // a later registration replaces
}

}  // namespace
