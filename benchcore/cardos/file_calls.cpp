// The card-OS file calls: _create, _open, _close, _read, _write and _get_file_info on the
// virtual card's open-file table, in its current folder.
#include <array>

#include "cardos/card_os.h"
#include "cardos/target_memory.h"

using KV520::CardFileInfo;
using KV520::VFS_E_INVALID_ADDRESS;
using KV520::VFS_OK;
using KV520::VfsResult;

namespace {

// Writes the handle of a successful open or create through the pointer. The pointer was
// checked before the file was opened, so the write cannot be refused and no slot is lost.
CardOsOutcome HandOutHandle(CCardOs& os, VfsResult result, TargetPointer destination, uint8_t handle) {
  if (result != VFS_OK) return CardOsOutcome::Status(result);
  return CardOsOutcome::Status(WriteTargetMemory(os.Machine(), &handle, destination, 1));
}

// Slots: 0-1 file ID; 2-3 size; 4 file type; 5 mode; 6-8 pointer to the handle byte.
CardOsOutcome Create(CCardOs& os, const CardOsCall&) {
  const SimMachine& m = os.Machine();
  const TargetPointer destination = SlotPointer(m, 6);
  if (!TargetTransferAllowed(destination, 1, TargetAccess::Write)) return CardOsOutcome::Status(VFS_E_INVALID_ADDRESS);
  uint8_t handle = KV520::CARD_NO_HANDLE;
  const VfsResult result =
      os.theVirtualCard().CreateOrOpenCardFile(SlotWord(m, 0), SlotByte(m, 4), SlotWord(m, 2), SlotByte(m, 5), &handle);
  return HandOutHandle(os, result, destination, handle);
}

// Slots: 0-1 file ID; 2-4 pointer to the handle byte. Opens without the type and size check.
CardOsOutcome Open(CCardOs& os, const CardOsCall&) {
  const SimMachine& m = os.Machine();
  const TargetPointer destination = SlotPointer(m, 2);
  if (!TargetTransferAllowed(destination, 1, TargetAccess::Write)) return CardOsOutcome::Status(VFS_E_INVALID_ADDRESS);
  uint8_t handle = KV520::CARD_NO_HANDLE;
  const VfsResult result = os.theVirtualCard().OpenCardFile(SlotWord(m, 0), &handle);
  return HandOutHandle(os, result, destination, handle);
}

// Slot 0: the handle.
CardOsOutcome Close(CCardOs& os, const CardOsCall&) {
  return CardOsOutcome::Status(os.theVirtualCard().CloseCardFile(SlotByte(os.Machine(), 0)));
}

// _read and _write. Slots: 0 handle; 1-2 offset; 3 length; 4-6 pointer to the buffer.
struct Transfer {
  uint8_t handle;
  uint16_t offset;
  uint8_t length;
  TargetPointer buffer;
};

Transfer TransferSlots(const SimMachine& m) {
  return Transfer{SlotByte(m, 0), SlotWord(m, 1), SlotByte(m, 3), SlotPointer(m, 4)};
}

CardOsOutcome Read(CCardOs& os, const CardOsCall&) {
  const Transfer t = TransferSlots(os.Machine());
  std::array<uint8_t, 256> bytes{};
  const VfsResult read = os.theVirtualCard().ReadCardFile(t.handle, t.offset, t.length, bytes.data());
  if (read != VFS_OK) return CardOsOutcome::Status(read);
  return CardOsOutcome::Status(WriteTargetMemory(os.Machine(), bytes.data(), t.buffer, t.length));
}

CardOsOutcome Write(CCardOs& os, const CardOsCall&) {
  const Transfer t = TransferSlots(os.Machine());
  std::array<uint8_t, 256> bytes{};
  const VfsResult read = ReadTargetMemory(os.Machine(), bytes.data(), t.buffer, t.length);
  if (read != VFS_OK) return CardOsOutcome::Status(read);
  return CardOsOutcome::Status(os.theVirtualCard().WriteCardFile(t.handle, t.offset, t.length, bytes.data()));
}

// Slots: 0-2 pointer to the 5-byte record: file ID (in), type, size (out), big-endian.
CardOsOutcome GetFileInfoCall(CCardOs& os, const CardOsCall&) {
  const TargetPointer recordPointer = SlotPointer(os.Machine(), 0);
  std::array<uint8_t, 5> record{};
  const VfsResult read = ReadTargetMemory(os.Machine(), record.data(), recordPointer, record.size());
  if (read != VFS_OK) return CardOsOutcome::Status(read);
  CardFileInfo info;
  info.fileId = static_cast<uint16_t>(record[0] << 8 | record[1]);
  const VfsResult found = os.theVirtualCard().GetFileInfo(info);
  if (found != VFS_OK) return CardOsOutcome::Status(found);
  record[2] = info.fileType;
  record[3] = static_cast<uint8_t>(info.fileSize >> 8);
  record[4] = static_cast<uint8_t>(info.fileSize);
  return CardOsOutcome::Status(WriteTargetMemory(os.Machine(), record.data(), recordPointer, record.size()));
}

}  // namespace

void RegisterFileCalls(CCardOsCallTable& table) {
  table.Register({0xFF20, "_create", "_create", Create});
  table.Register({0xFF21, "_open", "_read", Open});
  table.Register({0xFF22, "_close", nullptr, Close});
  table.Register({0xFF23, "_read", "_read/_write", Read});
  table.Register({0xFF24, "_write", "_read/_write", Write});
  table.Register({0xFF25, "_get_file_info", "_get_file_info", GetFileInfoCall});
}
