// The image library's result codes and detail codes, and their GBK texts.
// The same numbering is the status the card-OS emulation returns to 8051 programs.
#pragma once

#include <cstdint>

namespace KV520 {

enum VfsResult : int32_t {
  VFS_OK = 0,
  VFS_E_UNKNOWN = 1,  // the detail is the object's VfsSubError
  VFS_E_INVALID_PARAMETER = 2,
  VFS_E_INVALID_ADDRESS = 3,
  VFS_E_INVALID_LENGTH = 4,
  VFS_E_FILE_NOT_FOUND = 5,
  VFS_E_ACCESS_DENIED = 6,
  VFS_E_TOO_MANY_OPEN_FILES = 7,
  VFS_E_INVALID_HANDLE = 8,
  VFS_E_OUT_OF_RANGE = 9,
  VFS_E_TYPE_MISMATCH = 10,
  VFS_E_SIZE_MISMATCH = 11,
  VFS_E_NO_SPACE = 12,
  VFS_E_EXISTS = 13,
  VFS_E_BAD_KEY_FILE = 14,
  VFS_E_KEY_LENGTH = 15,
  VFS_E_WRONG_FILE_TYPE = 16,
  VFS_E_RSA_CRYPT = 17,
  VFS_E_RSA_SIGN = 18,
  VFS_E_SHA1 = 19,
  VFS_E_MD5 = 20,
  VFS_E_MEMORY_RANGE = 21,
};

enum VfsSubError : int32_t {
  VFS_SUB_NONE = 0,
  VFS_SUB_DEPTH_LIMIT = 1,
  VFS_SUB_DIR_NOT_FOUND = 2,
  VFS_SUB_INVALID_PATH = 3,
  VFS_SUB_FILE_IN_USE = 4,
  VFS_SUB_OPEN_FAILED = 5,
  VFS_SUB_FILE_IO = 6,
  VFS_SUB_BAD_FORMAT = 7,
};

constexpr int kVfsResultCount = 22;
constexpr int kVfsSubErrorCount = 8;

// GBK text of a result code 0..21; a null pointer for every other value.
const char* VfsResultText(int32_t code);

// GBK text of a detail code 0..7; a null pointer for every other value.
const char* VfsSubErrorText(int32_t code);

}  // namespace KV520
