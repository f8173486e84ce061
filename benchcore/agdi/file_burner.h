// The flash download's settings and tokens: the program file in the virtual card, the
// device list, the developer-PIN check of the real token and the image writer's thread.
// The driver has one (theFileBurner); the setup dialog makes its own for its device list
// and PIN check.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "cardos/debugger_vfs.h"
#include "kv520_32.h"
#include "tokenforge/thread_handle.h"

namespace benchcore {

class CFileBurner {
 public:
  // Device list capacity, and how many tokens enumeration is allowed to fill.
  static constexpr uint32_t kDeviceListSize = 500;
  static constexpr uint32_t kEnumCapacity = 250;
  // The developer PIN is sent as this many bytes (a shorter text padded with zero bytes).
  static constexpr uint32_t kDevPinLength = 24;

  // Works on `card` (the driver's virtual card).
  explicit CFileBurner(KV520::CDebuggerVfs& card) : m_card(card) {}
  // Stops a writer that still runs and closes the devices this object opened.
  virtual ~CFileBurner();
  CFileBurner(const CFileBurner&) = delete;
  CFileBurner& operator=(const CFileBurner&) = delete;

  // ReadSettings into the fields; FileID read as hexadecimal. 0.
  int LoadSettings();
  // The download's own check; each failure is an error line "flash init". 0 or 1.
  int CheckSettings();

  // The program file in the virtual card's FilePath folder.
  KV520::VfsResult EraseProgramFile();
  KV520::VfsResult CreateProgramFile(uint32_t size);
  KV520::VfsResult WriteProgramFile(uint32_t offset, const uint8_t* data, uint32_t length);
  // Closes the program file and saves the virtual card into the image it was loaded from.
  KV520::VfsResult CloseAndSave();
  // Closes the program file without saving (after a failed write).
  void CloseProgramFile();

  // KVEnum into the device list; the device library's code.
  uint32_t EnumDevices();
  uint32_t GetDeviceCount() const { return m_deviceCount; }
  // KVOpen / KVClose of the position-th token (1-based); KV_E_INVALID_PARAMETER for a
  // position outside the list.
  uint32_t OpenDevice(int position);
  uint32_t CloseDevice(int position);
  // Selects the root of the position-th token and verifies its developer PIN (the
  // password's PIN bytes, vfs/pin_text.h: GBK, 24 bytes); a failure is also printed, with
  // its code and its text.
  uint32_t VerifyDevPin(int position, const std::string& password);

  // Verifies the developer PIN of the RealCard-th token and starts the image writer on it
  // with the virtual card's image file. kInvalidThreadHandle when the token refused the
  // PIN (each attempt spends a try) or the writer could not start; either is reported as a
  // line.
  kv::tokenforge::ThreadHandle StartDownload();
  // The writer's percentage.
  uint32_t GetProgress() const;
  // Asks the running writer to stop and waits for its thread to end, then releases the
  // handle; the token may then be closed. Does nothing when no writer runs.
  void StopDownload();
  // Releases the handle of a writer thread that has ended.
  void CloseThreadHandle();

  std::string VirtualCardPath;
  std::string FilePath;
  uint32_t FileID = 0;
  int32_t RealCard = 0;
  std::string CardPassword;

 private:
  KVContext* Device(int position);

  KV520::CDebuggerVfs& m_card;
  uint8_t m_programFile = KV520::CARD_NO_HANDLE;
  std::array<KVContext, kDeviceListSize> m_devices{};
  uint32_t m_deviceCount = 0;
  kv::tokenforge::ThreadHandle m_thread = kv::tokenforge::kInvalidThreadHandle;
};

}  // namespace benchcore
