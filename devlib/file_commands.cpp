// KVCreateFile (E1), KVWriteFile with its write-chunk command (D6), and KVExecute (CF).
#include <cstring>

#include "internal/file_commands.h"
#include "internal/file_id.h"
#include "internal/send_command.h"

using namespace kv::devlib;

namespace {

constexpr uint8_t kCreateFileIns = 0xE1;
constexpr uint8_t kWriteChunkIns = 0xD6;
constexpr uint8_t kExecuteIns = 0xCF;
constexpr uint32_t kMaxFileSize = 0xFFFF;  // sizes and offsets travel as 16 bits

}  // namespace

namespace kv::devlib {

// Writes one chunk: the offset and count come first, then the data, so the data length is n + 4;
// for n = 100 the length bytes are 68 00.
uint32_t CmdWriteChunk(KVContext* context, uint16_t fileId, uint32_t offset, const uint8_t* data, uint32_t n) {
  if (uint32_t error = CheckContext(context); error != KV_S_SUCCESS) return error;
  // A null data pointer is accepted only together with n == 0.
  if (n > kMaxWriteChunk || offset > kMaxFileSize || (data == nullptr && n != 0)) return KV_E_INVALID_PARAMETER;
  const uint32_t dataLength = n + 4;
  CardCommand command = HeaderCommand(kWriteChunkIns, static_cast<uint8_t>(fileId), static_cast<uint8_t>(fileId >> 8),
                                      static_cast<uint8_t>(dataLength), static_cast<uint8_t>(dataLength >> 8));
  AppendLe16(command, offset);
  AppendLe16(command, n);
  AppendBytes(command, data, n);
  return SendCardCommand(context, command);
}

}  // namespace kv::devlib

extern "C" uint32_t KVCreateFile(KVContext* context, const char* fileId, uint32_t size, uint32_t fileType) {
  if (uint32_t error = CheckContext(context); error != KV_S_SUCCESS) return error;
  // An oversized file is refused with KV_E_DF_SIZE before the null-ID check.
  if (size > kMaxFileSize) return KV_E_DF_SIZE;
  if (fileId == nullptr) return KV_E_INVALID_PARAMETER;
  // File ID, 16-bit size and the type's low byte, passed on unchecked: the token judges it.
  CardCommand command = HeaderCommand(kCreateFileIns, 0, 0, 5, 0);
  AppendLe16(command, FileIdFromText(fileId));
  AppendLe16(command, size);
  AppendByte(command, static_cast<uint8_t>(fileType));
  return SendCardCommand(context, command);
}

extern "C" uint32_t KVWriteFile(KVContext* context, const char* fileId, uint32_t offset, const uint8_t* data,
                                uint32_t length) {
  if (uint32_t error = CheckContext(context); error != KV_S_SUCCESS) return error;
  if (fileId == nullptr) return KV_E_INVALID_PARAMETER;
  const uint16_t id = FileIdFromText(fileId);
  // A zero-length write succeeds without sending anything, although the ID has already been
  // parsed.
  if (length == 0) return KV_S_SUCCESS;
  // Offsets travel as 16 bits: a write that runs past 0xFFFF would wrap to the file's
  // start, so it is refused before anything is sent.
  if (data == nullptr || uint64_t{offset} + length > kMaxFileSize) return KV_E_INVALID_PARAMETER;
  for (uint32_t done = 0; done < length;) {
    // Every chunk is kMaxWriteChunk bytes except the last, which takes the remainder; its offset
    // advances with done.
    const uint32_t n = length - done < kMaxWriteChunk ? length - done : kMaxWriteChunk;
    // The first failing chunk's result is returned, and chunks already written stay on the token.
    if (uint32_t result = CmdWriteChunk(context, id, offset + done, data + done, n); result != KV_S_SUCCESS)
      return result;
    done += n;
  }
  return KV_S_SUCCESS;
}

extern "C" uint32_t KVExecute(KVContext* context, const char* fileId, const uint8_t* input, uint32_t inputLength,
                              uint8_t* output, uint32_t outputCapacity, uint32_t* returnedLength) {
  if (uint32_t error = CheckContext(context); error != KV_S_SUCCESS) return error;
  if (fileId == nullptr) return KV_E_INVALID_PARAMETER;
  const uint16_t id = FileIdFromText(fileId);
  // The input must fit one command.
  if (inputLength > kMaxCommandData || (input == nullptr && inputLength != 0)) return KV_E_INVALID_PARAMETER;
  // The file ID goes low byte first as P1 and P2, and the input length goes little-endian in the
  // next two header bytes.
  CardCommand command = HeaderCommand(kExecuteIns, static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8),
                                      static_cast<uint8_t>(inputLength), static_cast<uint8_t>(inputLength >> 8));
  AppendBytes(command, input, inputLength);
  if (uint32_t result = SendCardCommand(context, command); result != KV_S_SUCCESS) return result;

  // The reply length reported by the exchange is the number of bytes the program produced.
  const uint32_t produced = command.wReplyLen;
  // When the output is too small, nothing is copied and returnedLength is left unchanged.
  if (produced > outputCapacity) return KV_E_INSUFFICIENT_BUFFER;
  if (produced != 0) {
    // A null output is allowed only when nothing was produced.
    if (output == nullptr) return KV_E_INVALID_PARAMETER;
    std::memcpy(output, AnswerData(command), produced);
  }
  // returnedLength is optional and is set only on success.
  if (returnedLength != nullptr) *returnedLength = produced;
  return KV_S_SUCCESS;
}
