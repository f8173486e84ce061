// The flash download the host triggers with AG_Init items 19 and 20: the built program,
// gathered chunk by chunk from the host, becomes the executable file of the virtual card,
// the card is saved, and when a real token is configured the whole card is written into
// it by the image writer while the host's messages keep being dispatched.
#include <algorithm>
#include <chrono>
#include <vector>

#include "benchcore/driver_settings.h"
#include "file_burner.h"
#include "frame.h"
#include "tokenforge/thread_handle.h"

namespace benchcore {
namespace {

using kv::tokenforge::ThreadHandle;

// The program image: 640 KB, zero-filled for each download.
constexpr uint32_t kProgramBufferSize = 655360;
// How long the wait for the writer sleeps between two rounds of messages and progress.
constexpr std::chrono::milliseconds kWriterPoll{10};

// Gathers the chunks the host hands out into `buffer`; the program's size (the largest
// end of a chunk). A chunk that would end beyond the buffer is refused.
uint32_t GatherProgram(std::vector<uint8_t>& buffer) {
  uint32_t size = 0;
  auto* chunk = static_cast<AgFlashChunk*>(CallHost(AG_CB_FLASH_CHUNK, nullptr));
  while (chunk != nullptr && chunk->byteCount != 0) {
    chunk->start &= 0xFFFF;
    const uint64_t end = uint64_t{chunk->start} + chunk->byteCount;
    if (end > buffer.size() || chunk->bytes == nullptr) {
      OutputText("*** Error: the chunk at 0x%04X of %u bytes does not fit the program buffer\n", chunk->start,
                 chunk->byteCount);
    } else {
      std::copy(chunk->bytes, chunk->bytes + chunk->byteCount, buffer.begin() + chunk->start);
      size = std::max(size, static_cast<uint32_t>(end));
    }
    chunk = static_cast<AgFlashChunk*>(CallHost(AG_CB_FLASH_CHUNK, chunk));
  }
  return size;
}

// One round of the host's messages; true when the user pressed Esc.
bool EscapePressed() {
  const AgHostWindow* window = Driver().theHostWindow;
  return window != nullptr && window->DispatchMessage != nullptr &&
         window->DispatchMessage(window->context) == AG_KEY_ESCAPE;
}

// Writes the saved virtual card into the RealCard-th token. False when that failed (each
// failure is reported as a line); true when the token was written or the user ended the
// download with Esc.
bool DownloadIntoDevice(CFileBurner& burner, uint32_t size) {
  OutputText("download virtual file system into device ");
  if (const uint32_t code = burner.EnumDevices(); code != KV_S_SUCCESS) {
    OutputText("*** %s error :0x%08x \n", "Enumerate device", code);
    return false;
  }
  if (burner.GetDeviceCount() == 0) {
    OutputText("Can not found any device!");
    return false;
  }
  if (static_cast<uint32_t>(burner.RealCard) > burner.GetDeviceCount()) {
    OutputText("Can not find the device at position %d ", burner.RealCard);
    return false;
  }
  if (const uint32_t code = burner.OpenDevice(burner.RealCard); code != KV_S_SUCCESS) {
    OutputText("Open device with error code : 0x%08x ", code);
    return false;
  }
  const ThreadHandle thread = burner.StartDownload();
  if (thread == kv::tokenforge::kInvalidThreadHandle) {
    burner.CloseDevice(burner.RealCard);
    return false;
  }
  for (;;) {
    if (EscapePressed()) {
      OutputText("Download virtual file system into device is terminated!");
      burner.StopDownload();  // the writer ends before its token is closed
      burner.CloseDevice(burner.RealCard);
      return true;
    }
    ProgressSet(burner.GetProgress());
    if (kv::tokenforge::WaitForThread(thread, kWriterPoll) != kv::tokenforge::ThreadWait::TimedOut) break;
  }
  const uint32_t exitCode = kv::tokenforge::GetThreadExitCode(thread).value_or(KV_E_ERROR_UNKNOWN);
  burner.CloseDevice(burner.RealCard);
  burner.CloseThreadHandle();
  if (exitCode != KV_S_SUCCESS) {
    OutputText("Download virtual file system into device with error code : 0x%08x ", exitCode);
    return false;
  }
  ProgressSet(100);
  OutputText("Flash Write Done: %d bytes programmed.\n", static_cast<int>(size));
  return true;
}

// The program into the virtual card, and the card into a token when one is configured.
// False when a step failed (reported as a line).
bool ProgramAndDownload(std::vector<uint8_t>& buffer) {
  DriverState& d = Driver();
  CFileBurner& burner = d.theFileBurner;
  ProgressBegin("Loading...");
  const uint32_t size = GatherProgram(buffer);
  KV520::VfsResult status = burner.CreateProgramFile(size);
  if (status != KV520::VFS_OK) {
    d.cardOs->ReportCardOsError("create file", status);
    return false;
  }
  status = burner.WriteProgramFile(0, buffer.data(), size);
  if (status != KV520::VFS_OK) {
    d.cardOs->ReportCardOsError("write file ", status);
    burner.CloseProgramFile();
    return false;
  }
  status = burner.CloseAndSave();
  if (status != KV520::VFS_OK) {
    d.cardOs->ReportCardOsError("save file", status);
    return false;
  }
  if (burner.RealCard <= 0) {
    ProgressSet(100);
    OutputText("Flash Write Done: %d bytes programmed.\n", static_cast<int>(size));
    return true;
  }
  return DownloadIntoDevice(burner, size);
}

}  // namespace

int FlashInit() {
  DriverState& d = Driver();
  d.theFlashMode = true;
  d.theFileBurner.LoadSettings();
  // A setting longer than it may be is refused, never used cut.
  if (const std::string tooLong = CheckSettingLengths(ReadSettings()); !tooLong.empty()) {
    d.cardOs->ReportCardOsError("flash init", tooLong.c_str());
    FlashDone();
    return 1;
  }
  if (d.theFileBurner.CheckSettings() != 0) {
    FlashDone();  // the host gives no item 20 after a failed item 19
    return 1;
  }
  return 0;
}

int FlashEraseIfEnabled() {
  DriverState& d = Driver();
  if ((d.theTargetOptions.O & AG_OPT_ERASE) == 0) return 0;
  if (d.theFileBurner.EraseProgramFile() != KV520::VFS_OK) {
    OutputError("Flash Erase failed.");
    FlashDone();
    return 1;
  }
  OutputText("Flash Erase Done.\n");
  return 0;
}

int FlashProgram() {
  std::vector<uint8_t> buffer(kProgramBufferSize, 0);
  const bool done = (Driver().theTargetOptions.O & AG_OPT_PROGRAM) == 0 || ProgramAndDownload(buffer);
  ProgressEnd();
  FlashDone();
  // The item's result stays 0, as the IDE expects; a host that listens learns of the failure.
  if (!done) TellHostFailed("the flash download");
  return 0;
}

void FlashDone() { Driver().theFlashMode = false; }

}  // namespace benchcore
