// The file list's commands on the image, without a window: create, import, export, edit,
// delete and paste. Each answers whether it changed the image (the caller then marks the
// document modified and rebuilds the tree) and shows its failures through the UserPort.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cardshelf/entry_record.h"
#include "platform/atomic_file.h"

namespace kv::cardshelf {

class UserPort;

// The values the new-folder dialog collects.
struct NewFolderValues {
  uint16_t id = 0;
  uint32_t size = 0;
  std::string devPin;
  std::string userPin;
};

// Creates a folder in the current folder with the library's default PINs, then stores
// the dialog's PIN texts in it. "创建文件夹" box on failure.
bool NewFolderCommand(KV520::CVirtualFileSystem& vfs, UserPort& port, const NewFolderValues& values);

// Creates a file of zero bytes in the current folder. "创建文件" box on failure.
bool NewFileCommand(KV520::CVirtualFileSystem& vfs, UserPort& port, uint16_t id, uint32_t type, uint32_t size);

// Makes a file of `size` bytes from the first bytes of a disk file (zeros after a shorter
// one's end). "无法打开文件 %s !" when the disk file cannot be read, "导入文件" box when the
// image refuses the file; true only when the file was made.
bool ImportCommand(KV520::CVirtualFileSystem& vfs, UserPort& port, const std::string& diskPath, uint16_t id,
                   uint32_t type, uint32_t size);

// Reads the whole file of that ID in the current folder and writes it to the disk file
// atomically. Nothing happens when the image has no such file; a disk write that fails
// shows the "导出文件" box and leaves the old disk file. True when written.
bool ExportCommand(KV520::CVirtualFileSystem& vfs, UserPort& port, uint16_t id, const std::string& diskPath);

// The bytes of the file of that ID in the current folder, or nothing when it cannot be
// opened (with its type at `type` when given); and writing edited bytes back from offset 0.
std::optional<std::vector<uint8_t>> ReadFileForEdit(KV520::CVirtualFileSystem& vfs, uint16_t id,
                                                    uint8_t* type = nullptr);
bool WriteEditedFile(KV520::CVirtualFileSystem& vfs, uint16_t id, const std::vector<uint8_t>& bytes);
// Writes bytes of an image file `type` to a disk file, atomically; a private key goes into a
// file of its owner's alone (0600) that no one else may read on the way.
platform::AtomicWriteResult WriteExportedFile(const std::string& diskPath, uint8_t type,
                                              const std::vector<uint8_t>& bytes);

// After "确实要删除这些文件(文件夹)么? " was answered Yes: removes each row's entry from
// the current folder, in row order. A refusal shows the "删除" box and the rest go on.
// True when something was removed.
bool DeleteEntriesCommand(KV520::CVirtualFileSystem& vfs, UserPort& port, const std::vector<EntryRecord>& rows);

// Pastes the clipboard's entries into the current folder, in order. A refusal shows the
// "粘贴" box and the rest go on; an entry that has left the image shows
// "粘贴操作出错，无法从原始位置读数据！" and stops the paste. `afterEach` runs after every
// entry tried. True when something was pasted.
bool PasteCommand(KV520::CVirtualFileSystem& vfs, UserPort& port, uint64_t imageSerial,
                  const std::function<void()>& afterEach);

}  // namespace kv::cardshelf
