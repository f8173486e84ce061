// The routines the parts of the driver frame call on each other: output and progress,
// registers, the register view, options, memory, breakpoints, run control, the virtual
// card and the flash download steps. Each is defined in the file that owns its part.
//
// The settings file is benchcore/driver_settings.h (kv_benchcore_settings); the flash
// download's device side is CFileBurner (file_burner.h); everything asks its dialogs
// through DriverUi().
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "benchcore/agdi.h"
#include "driver_state.h"

// The twelve exports are the only symbols of the library others see.
#define AG_EXPORT extern "C" __attribute__((visibility("default")))

namespace benchcore {

// ---- Output, messages and progress (host_output.cpp) ----
// Formats a line (cut to 2047 characters) and sends it to the host's output window: as
// AG_MSG_FLASH_TEXT while a flash download runs, else as AG_MSG_OUTPUT_TEXT.
void OutputText(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "*** Error: <text>\n"
void OutputError(const char* text);
// A finished line as it stands (GBK bytes from the card OS).
void OutputLine(const std::string& line);
void ProgressBegin(const char* label);
void ProgressSet(uint32_t percent);
void ProgressEnd();
intptr_t SendHostMessage(uintptr_t code, intptr_t argument);
void PostHostMessage(uintptr_t code, intptr_t argument);
void* CallHost(uint32_t code, void* argument);
// Posts AG_MSG_STOP_DEBUG (after freeing the memory maps) once the driver is shut down.
void ShutdownNotice();
// Tells a host that listens (AgHostWindow.Failed) that `operation` failed, where the
// export the host called has no result to say so; the reason has been output before.
void TellHostFailed(const char* operation);

// ---- Registers (register_access.cpp) ----
uint32_t GetHostPC();
void SyncHostPC();
void SetPcCell(uint32_t value);
void ApplyRegisterRecord(const RegisterRecord& record);
// The PC of theRegisters into the host's PC cell.
void WriteHostPcCell();

// ---- Register view (register_view.cpp) ----
void InitRegisterView();

// ---- Options (target_options.cpp) ----
void ParseTargetOptions(const char* options);
// Writes "-S%d -B%d -O%d" into a buffer of AG_OPTION_TEXT_SIZE bytes.
void FormatTargetOptions(char* buffer);

// ---- Trace (trace.cpp) ----
void FillTraceSample();

// ---- Extension menu (extension_menu.cpp) ----
AgMenuEntry* theExtensionMenu();
void UpdateExtensionDialogs();
void KillExtensionDialogs();

// ---- Memory (memory_access.cpp) ----
void InitMemoryMap();
void FreeMemoryMaps();
// Clears theRegistersFromHost and every written mark.
void ClearAllWrittenMarks();

// ---- Breakpoints (breakpoints.cpp) ----
bool IsExecBreakpoint(uint32_t key);
// 1 stop, 0 go on, 2 no enabled execution breakpoint at the key.
int BreakpointHit(uint32_t key);
int PrepareRun(bool starting, uint32_t address);

// ---- Run control (run_control.cpp) ----
int StepInstruction();
void StopSimulation();

// ---- The virtual card (virtual_card.cpp) ----
// 0 when the virtual card was loaded, 1 when the configuration stays unusable.
int CheckVirtualCard();
int ReloadVirtualCard();
// Saves the virtual card into the image file it was loaded from, never into another file
// the settings may name by now (another session may have changed them). A card loaded
// from no file is not saved: the reason is printed and the failure answered.
KV520::VfsResult SaveVirtualCard(KV520::CDebuggerVfs& card);

// ---- Flash download steps (flash_download.cpp) ----
// Item 19: flash mode on, the settings loaded and checked; 1 when the check failed.
int FlashInit();
// Item 19 after FlashInit: with option bit AG_OPT_ERASE the program file is removed from
// the virtual card and the card saved; 1 when that failed.
int FlashEraseIfEnabled();
// Item 20: the program into the virtual card and, when configured, the card into a token.
int FlashProgram();
void FlashDone();

}  // namespace benchcore
