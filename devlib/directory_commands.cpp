// KVCreateDir and KVEraseDir: the create-directory (E0) and erase-directory (E4) commands.
#include <cstring>

#include "internal/file_id.h"
#include "internal/send_command.h"

using namespace kv::devlib;

namespace {

constexpr uint16_t kRootId = 0x3F00;
constexpr uint8_t kCreateDirectoryIns = 0xE0;
constexpr uint8_t kEraseDirectoryIns = 0xE4;

bool IsRootText(const char* text) { return text == nullptr || text[0] == '\0' || std::strcmp(text, "\\") == 0; }

}  // namespace

extern "C" uint32_t KVCreateDir(KVContext* context, const char* fileId, uint32_t size, uint32_t dirType) {
  if (uint32_t error = CheckContext(context); error != KV_S_SUCCESS) return error;

  uint16_t id = 0;
  if (dirType == KV_ROOT_DIR) {
    if (size != 0 || !IsRootText(fileId)) return KV_E_INVALID_PARAMETER;
    id = kRootId;
  } else if (dirType == KV_SUB_DIR) {
    if (fileId == nullptr) return KV_E_INVALID_PARAMETER;
    id = FileIdFromText(fileId);
  } else {
    return KV_E_INVALID_PARAMETER;
  }

  // File ID and the low 24 bits of the size, low bytes first; L1 L2 stay zero.
  CardCommand command = HeaderCommand(kCreateDirectoryIns);
  AppendLe16(command, id);
  AppendLe16(command, size);
  AppendByte(command, static_cast<uint8_t>(size >> 16));
  return SendCardCommand(context, command);
}

extern "C" uint32_t KVEraseDir(KVContext* context, const char* subDir) {
  if (uint32_t error = CheckContext(context); error != KV_S_SUCCESS) return error;
  // Only the current directory can be erased.
  if (subDir != nullptr && subDir[0] != '\0') return KV_E_INVALID_PARAMETER;
  CardCommand command = HeaderCommand(kEraseDirectoryIns);
  return SendCardCommand(context, command);
}
