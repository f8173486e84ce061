// KVChangeDir: moves the token's current directory along a path, one select command
// (A4) per path component.
//
// One source, two builds. The kv520_32 build accepts absolute paths of at most two levels
// below the root (\XXXX, \XXXX\, \XXXX\YYYY, \XXXX\YYYY\) and answers KV_E_DIR_NOT_FOUND
// for any other absolute shape. Built with KV_DEVLIB_DEEP_PATHS (the kv_devlib_deep
// variant), absolute paths are walked at any depth. Relative paths have any number of
// components in both builds.
#include <cstring>

#include "internal/file_id.h"
#include "internal/send_command.h"

using namespace kv::devlib;

namespace {

constexpr size_t kPathBufferSize = 128;  // a path and its terminating zero
constexpr uint16_t kRootId = 0x3F00;
constexpr uint16_t kParentId = 0x0000;  // the card OS takes ID 0 as the current directory's parent
constexpr uint8_t kSelectIns = 0xA4;

uint32_t SelectDirectory(KVContext* context, uint16_t id) {
  CardCommand command = HeaderCommand(kSelectIns, static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8));
  return SendCardCommand(context, command);
}

// The absolute shapes the kv520_32 build accepts: a four-digit ID after the backslash,
// optionally followed by a backslash and a second ID, each optionally closed by one more
// backslash.
[[maybe_unused]] bool IsAcceptedAbsoluteShape(const char* path, size_t length) {
  return length == 5 || ((length == 6 || length == 10) && path[5] == '\\') || (length == 11 && path[10] == '\\');
}

// Walks a path that fits the path buffer.
uint32_t WalkPath(KVContext* context, const char* path) {
  if (std::strcmp(path, "\\") == 0) return SelectDirectory(context, kRootId);
  if (std::strcmp(path, "..") == 0) return SelectDirectory(context, kParentId);

  const size_t length = std::strlen(path);
  uint16_t id = 0;
  const char* rest = "";
  if (path[0] == '\\') {
    WalkPath(context, "\\");  // an absolute path starts at the root; a failure shows in the next select
#ifndef KV_DEVLIB_DEEP_PATHS
    if (!IsAcceptedAbsoluteShape(path, length)) return KV_E_DIR_NOT_FOUND;
#endif
    id = FileIdFromText(path + 1);
    if (length > 6) rest = path + 6;
  } else {
    // The character after the first ID, normally the separating backslash, is skipped
    // unread.
    id = FileIdFromText(path);
    if (length > 5) rest = path + 5;
  }
  if (uint32_t result = SelectDirectory(context, id); result != KV_S_SUCCESS) return result;
  return rest[0] == '\0' ? KV_S_SUCCESS : WalkPath(context, rest);
}

}  // namespace

extern "C" uint32_t KVChangeDir(KVContext* context, const char* path) {
  if (uint32_t error = CheckContext(context); error != KV_S_SUCCESS) return error;
  // A path that does not fit the path buffer is refused before anything is sent.
  if (path == nullptr || strnlen(path, kPathBufferSize) >= kPathBufferSize) return KV_E_INVALID_PARAMETER;
  return WalkPath(context, path);
}
