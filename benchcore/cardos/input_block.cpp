// The input block a program finds in XDATA when it starts.
#include <algorithm>

#include "cardos/card_os.h"
#include "cardos/target_memory.h"

using KV520::VFS_E_INVALID_LENGTH;
using KV520::VFS_E_UNKNOWN;
using KV520::VFS_OK;
using KV520::VfsResult;

VfsResult CCardOs::WriteInputBlock(std::span<const uint8_t> input) {
  // Longer input is refused before anything is written, so neither the length nor the buffer
  // changes.
  if (input.size() > INPUT_BUFFER_SIZE) return VFS_E_INVALID_LENGTH;
  // The length is stored big-endian in two bytes: an input of 300 bytes gives 0x01, 0x2C.
  const uint8_t length[2] = {static_cast<uint8_t>(input.size() >> 8), static_cast<uint8_t>(input.size())};
  const VfsResult lengthWrite =
      WriteTargetMemory(m_machine, length, TARGET_MEMORY_XDATA, INPUT_LENGTH_ADDRESS, sizeof length);
  // The bytes are written even when the length write failed, and the first failure is the one
  // returned.
  const VfsResult bytesWrite = WriteTargetMemory(m_machine, input.data(), TARGET_MEMORY_XDATA, INPUT_BUFFER_ADDRESS,
                                                 static_cast<uint32_t>(input.size()));
  return lengthWrite != VFS_OK ? lengthWrite : bytesWrite;
}

VfsResult CCardOs::PrepareInputData() {
  // Only the first call asks the host; later calls answer VFS_OK and write nothing, even when that
  // first ask was declined or threw.
  if (m_inputAsked) return VFS_OK;
  m_inputAsked = true;
  try {
    const CardInput answer = m_host.AskInput(INPUT_BUFFER_SIZE);
    if (!answer.accepted) return VFS_OK;
    // Clamping keeps a host answer longer than the buffer from being refused by WriteInputBlock's
    // length check.
    const uint32_t length = std::min(answer.length, INPUT_BUFFER_SIZE);
    return WriteInputBlock(std::span<const uint8_t>(answer.bytes.data(), length));
  } catch (...) {
    return VFS_E_UNKNOWN;
  }
}
