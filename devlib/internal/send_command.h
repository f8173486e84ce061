// Building and sending the card commands of the device functions.
#pragma once

#include <cstdint>

#include "internal/card_command.h"
#include "kv520_32.h"

namespace kv::devlib {

// The check every device function makes first: KV_S_SUCCESS when the context names an
// open slot (index below 128), else KV_E_INVALID_CONTEXT.
uint32_t CheckContext(const KVContext* context);

// Checks the context again and runs the command through the slot's locked exchange.
uint32_t SendCardCommand(KVContext* context, CardCommand& command);

// A zeroed command with the header 00 INS P1 P2 L1 L2 and wSendLen 6.
CardCommand HeaderCommand(uint8_t ins, uint8_t p1 = 0, uint8_t p2 = 0, uint8_t l1 = 0, uint8_t l2 = 0);

// Appends bytes to the command's data and advances wSendLen; the caller keeps within the
// 1024 data bytes.
void AppendByte(CardCommand& command, uint8_t value);
void AppendLe16(CardCommand& command, uint32_t value);  // low byte first
void AppendBytes(CardCommand& command, const uint8_t* data, uint32_t length);

// The answer data of an exchange (it starts after the header).
inline const uint8_t* AnswerData(const CardCommand& command) { return command.bCommand + kCommandHeaderSize; }

}  // namespace kv::devlib
