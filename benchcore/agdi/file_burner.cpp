// CFileBurner: the program file in the virtual card, the token list and the writer thread
// of the flash download.
#include "file_burner.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "benchcore/driver_settings.h"
#include "frame.h"
#include "tokenforge/vfs_download.h"
#include "vfs/pin_text.h"

namespace benchcore {

using kv::tokenforge::kInvalidThreadHandle;

CFileBurner::~CFileBurner() {
  StopDownload();
  for (KVContext& device : m_devices) {
    if (device.hLock != 0) KVClose(&device);
  }
}

int CFileBurner::LoadSettings() {
  const DriverSettings settings = ReadSettings();
  VirtualCardPath = settings.VirtualCardPath;
  FilePath = settings.FilePath;
  FileID = static_cast<uint32_t>(std::strtoul(settings.FileID.c_str(), nullptr, 16));
  RealCard = settings.RealCard;
  CardPassword = settings.CardPassword;
  return 0;
}

int CFileBurner::CheckSettings() {
  CCardOs& cardOs = *Driver().cardOs;
  std::error_code error;
  if (VirtualCardPath.empty()) {
    cardOs.ReportCardOsError("flash init", "The virtual device file is unavailable!");
    return 1;
  }
  if (!std::filesystem::exists(VirtualCardPath, error)) {
    cardOs.ReportCardOsError("flash init", "The virtual device file is unavailable !");
    return 1;
  }
  if (m_card.ChangeDir(FilePath.c_str()) != KV520::VFS_OK) {
    cardOs.ReportCardOsError("flash init", "The file path is unavailable !");
    return 1;
  }
  return 0;
}

KV520::VfsResult CFileBurner::EraseProgramFile() {
  if (const KV520::VfsResult status = m_card.ChangeDir(FilePath.c_str()); status != KV520::VFS_OK) return status;
  m_card.RemoveFile(static_cast<uint16_t>(FileID));  // a missing file is fine
  // The erase is reported as done only once the image on disk no longer holds the file.
  return SaveVirtualCard(m_card);
}

KV520::VfsResult CFileBurner::CreateProgramFile(uint32_t size) {
  if (const KV520::VfsResult status = m_card.ChangeDir(FilePath.c_str()); status != KV520::VFS_OK) return status;
  try {
    return m_card.CreateOrOpenCardFile(static_cast<uint16_t>(FileID), KV520::FILE_TYPE_EXE,
                                       static_cast<uint16_t>(size), KV520::CARD_CREATE_NEW, &m_programFile);
  } catch (...) {
    return static_cast<KV520::VfsResult>(1);
  }
}

KV520::VfsResult CFileBurner::WriteProgramFile(uint32_t offset, const uint8_t* data, uint32_t length) {
  return m_card.WriteCardFile(m_programFile, offset, length, data);
}

KV520::VfsResult CFileBurner::CloseAndSave() {
  const KV520::VfsResult closed = m_card.CloseCardFile(m_programFile);
  m_programFile = KV520::CARD_NO_HANDLE;
  const KV520::VfsResult saved = SaveVirtualCard(m_card);
  // The first failure, so that its text is the one reported.
  return closed != KV520::VFS_OK ? closed : saved;
}

void CFileBurner::CloseProgramFile() {
  m_card.CloseCardFile(m_programFile);
  m_programFile = KV520::CARD_NO_HANDLE;
}

uint32_t CFileBurner::EnumDevices() {
  m_deviceCount = kEnumCapacity;
  const uint32_t code = KVEnum(m_devices.data(), &m_deviceCount);
  m_deviceCount = code == KV_S_SUCCESS ? std::min(m_deviceCount, kEnumCapacity) : 0;
  return code;
}

KVContext* CFileBurner::Device(int position) {
  if (position < 1 || static_cast<uint32_t>(position) > m_deviceCount) return nullptr;
  return &m_devices[static_cast<size_t>(position - 1)];
}

uint32_t CFileBurner::OpenDevice(int position) {
  KVContext* device = Device(position);
  return device != nullptr ? KVOpen(device) : KV_E_INVALID_PARAMETER;
}

uint32_t CFileBurner::CloseDevice(int position) {
  KVContext* device = Device(position);
  return device != nullptr ? KVClose(device) : KV_E_INVALID_PARAMETER;
}

uint32_t CFileBurner::VerifyDevPin(int position, const std::string& password) {
  KVContext* device = Device(position);
  if (device == nullptr) return KV_E_INVALID_PARAMETER;
  std::vector<uint8_t> pin = KV520::PinTextBytes(password, kDevPinLength);
  uint32_t code = KVChangeDir(device, "\\");
  if (code == KV_S_SUCCESS) {
    code = KVVerifyPin(device, pin.data(), kDevPinLength, KV_DEV_PIN);
    if (code != KV_S_SUCCESS) {
      // The code and its text as the device library gives it (GBK, as every driver line).
      char text[128] = "";
      KVFormatErrorMessage(code, text, sizeof text);
      OutputText("Verify develop pin error : 0x%08x  %s", code, text);
    }
  }
  std::fill(pin.begin(), pin.end(), uint8_t{0});
  return code;
}

kv::tokenforge::ThreadHandle CFileBurner::StartDownload() {
  // A refused PIN stops here: the writer's first commands would fail on it anyway, and
  // every further attempt would spend another of the token's tries. A token without a
  // root (nothing to verify) is left to the writer, which creates one.
  const uint32_t verified = VerifyDevPin(RealCard, CardPassword);
  if ((verified & 0xFFFFFF00u) == KV_E_INCORRECT_PIN || verified == KV_E_PIN_BLOCKED) return kInvalidThreadHandle;
  // The image the program was just saved into: the card's own, whatever the settings name
  // by now.
  m_thread = kv::tokenforge::StartVfsDownload(Device(RealCard), m_card.ImagePath().c_str());
  if (m_thread == kInvalidThreadHandle) {
    const char* why = "the download thread can not be started";
    switch (kv::tokenforge::LastVfsDownloadStart()) {
      case kv::tokenforge::VfsDownloadStart::ImageNotLoaded:
        why = "The virtual device file can not be loaded !";
        break;
      case kv::tokenforge::VfsDownloadStart::AlreadyRunning:
        why = "Another download is running !";
        break;
      default:
        break;
    }
    Driver().cardOs->ReportCardOsError("download", why);
  }
  return m_thread;
}

uint32_t CFileBurner::GetProgress() const { return kv::tokenforge::GetVfsDownloadPercent(); }

void CFileBurner::StopDownload() {
  if (m_thread == kInvalidThreadHandle) return;
  kv::tokenforge::StopVfsDownload();
  kv::tokenforge::WaitForThread(m_thread, kv::tokenforge::kWaitForever);
  CloseThreadHandle();
}

void CFileBurner::CloseThreadHandle() {
  if (m_thread == kInvalidThreadHandle) return;
  kv::tokenforge::CloseThreadHandle(m_thread);
  m_thread = kInvalidThreadHandle;
}

}  // namespace benchcore
