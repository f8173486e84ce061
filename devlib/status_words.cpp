// The status word table, searched in order.
#include "internal/status_words.h"

#include "kv520_32.h"

namespace kv::devlib {

// Each pair of status bytes appears once, so the order changes no result. 6D 8B gives
// KV_E_INCORRECT_PIN with no count, the same as MapStatusWord gives for 63 00.
const StatusWordEntry StatusWordMap[kStatusWordCount] = {
    {0x90, 0x00, KV_S_SUCCESS},
    {0x6D, 0x80, KV_E_DEVPIN_NOT_CHECK},
    {0x6D, 0x81, KV_E_USERPIN_NOT_CHECK},
    {0x6D, 0x82, KV_E_DIRECTORY_EXIST},
    {0x6D, 0x83, KV_E_INVALID_PARAMETER},
    {0x6D, 0x84, KV_E_UNSUPPORTED},
    {0x6D, 0x85, KV_E_FILE_TYPE_MISMATCH},
    {0x6D, 0x86, KV_E_RSA_FILE_FORMAT_ERROR},
    {0x6D, 0x87, KV_E_INVALID_PARAMETER},
    {0x6D, 0x88, KV_E_DIR_NOT_FOUND},
    {0x6D, 0x89, KV_E_ACCESS_DENIED},
    {0x6D, 0x8A, KV_E_ALREADY_INITIALIZED},
    {0x6D, 0x8B, KV_E_INCORRECT_PIN},  // no tries left
    {0x6D, 0x8C, KV_E_UNSUPPORTED},
    {0x6A, 0x80, KV_E_INVALID_PARAMETER},
    {0x6A, 0x81, KV_E_UNSUPPORTED},
    {0x6A, 0x82, KV_E_FILE_NOT_FOUND},
    {0x6A, 0x83, KV_E_FILE_NOT_FOUND},
    {0x6A, 0x84, KV_E_DF_SIZE},
    {0x6A, 0x85, KV_E_RSA_FILE_FORMAT_ERROR},
    {0x6A, 0x86, KV_E_INVALID_PARAMETER},
    {0x6A, 0x87, KV_E_INVALID_PARAMETER},
    {0x6A, 0x88, KV_E_INVALID_PARAMETER},
    {0x6A, 0x89, KV_E_FILE_EXISTED},
    {0x65, 0x81, KV_E_CODE_RANGE},
    {0x65, 0x82, KV_E_INVALID_POINTER},
    {0x65, 0xE0, KV_E_GENERAL_FILESYSTEM},
    {0x65, 0xE1, KV_E_GENERAL_FILESYSTEM},
    {0x65, 0xE2, KV_E_GENERAL_FILESYSTEM},
    {0x65, 0xE3, KV_E_GENERAL_FILESYSTEM},
    {0x65, 0xE4, KV_E_GENERAL_FILESYSTEM},
    {0x65, 0xE5, KV_E_GENERAL_FILESYSTEM},
    {0x65, 0xE6, KV_E_GENERAL_FILESYSTEM},
    {0x65, 0xE7, KV_E_GENERAL_FILESYSTEM},
    {0x65, 0xE8, KV_E_GENERAL_FILESYSTEM},
    {0x65, 0xE9, KV_E_GENERAL_FILESYSTEM},
    {0x65, 0xEA, KV_E_GENERAL_FILESYSTEM},
    {0x65, 0xEB, KV_E_GENERAL_FILESYSTEM},
    {0x65, 0xEC, KV_E_GENERAL_FILESYSTEM},
    {0x65, 0xED, KV_E_GENERAL_FILESYSTEM},
    {0x65, 0xEE, KV_E_GENERAL_FILESYSTEM},
    {0x65, 0xEF, KV_E_GENERAL_FILESYSTEM},
    {0x67, 0x00, KV_E_OFFSET_BEYOND},
    {0x69, 0x81, KV_E_FILE_TYPE_MISMATCH},
    {0x69, 0x83, KV_E_PIN_BLOCKED},
};

// Any 63 xx is handled before the table, with sw2 ORed into the code: 63 02 gives
// KV_E_INCORRECT_PIN | 2.
uint32_t MapStatusWord(uint8_t sw1, uint8_t sw2) {
  if (sw1 == 0x63) return KV_E_INCORRECT_PIN | sw2;
  for (const auto& entry : StatusWordMap)
    if (entry.sw1 == sw1 && entry.sw2 == sw2) return entry.code;
  // A pair not in the table comes back as the raw status word, for example 6F 00 gives 0x6F00.
  return static_cast<uint32_t>(sw1) << 8 | sw2;
}

}  // namespace kv::devlib
