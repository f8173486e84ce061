// libFuzzer target: loads arbitrary bytes as a .kvfs archive. A load must either fail with
// the format or I/O detail, or give an image whose space adds up to the card's capacity
// and which can be copied and walked.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "vfs/kv520_vfs.h"

namespace {

// The input goes into an in-memory file that Load opens by its /proc name.
const std::string& InputPath() {
  static const std::string path = [] {
    const int fd = memfd_create("kvfs-input", 0);
    if (fd < 0) __builtin_trap();
    return "/proc/self/fd/" + std::to_string(fd);
  }();
  return path;
}

int InputFd() { return std::stoi(InputPath().substr(14)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = InputFd();
  if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) __builtin_trap();

  KV520::CKV520Vfs image;
  const KV520::VfsResult result = image.Load(InputPath().c_str());
  if (result != KV520::VFS_OK) {
    if (result != KV520::VFS_E_UNKNOWN || image.GetRoot() != nullptr) __builtin_trap();
    if (image.GetSubError() != KV520::VFS_SUB_BAD_FORMAT && image.GetSubError() != KV520::VFS_SUB_FILE_IO) {
      __builtin_trap();
    }
    return 0;
  }
  if (image.GetFolderStatistics(*image.GetRoot()).GetTotalSize() != 61988) __builtin_trap();
  const KV520::CKV520Vfs copy(image);
  if (copy.GetFolderStatistics(*copy.GetRoot()).GetTotalSize() != 61988) __builtin_trap();
  // Removing every folder gives all space back to the root.
  std::vector<uint16_t> folders;
  for (const KV520::CUnknownHeader* e = image.GetFirstEntry(); e != nullptr; e = e->GetNext()) {
    if (e->IsFolder()) folders.push_back(e->GetId());
  }
  for (uint16_t id : folders) {
    if (image.RemoveFolder(id) != KV520::VFS_OK) __builtin_trap();
  }
  if (image.GetFolderStatistics(*image.GetRoot()).GetTotalSize() != 61988) __builtin_trap();
  return 0;
}
