// BuildSystemReport: the pieces of the report in their order, with their banners.
#include "sysprobe/system_report.h"

#include "sysprobe/usb_report.h"

namespace kv::sysprobe {
namespace {

// A banner: "=" runs around the title.
std::string Banner(int before, const char* title, int after) {
  // For example, Banner(35, "系统信息", 37) is 35 '=' characters, the title, then 37 '=' characters.
  return std::string(static_cast<std::size_t>(before), '=') + title + std::string(static_cast<std::size_t>(after), '=');
}

}  // namespace

ReportSources ReportSources::Live(const CpuidSource& cpuid, CpuClocks& clocks) {
  ReportSources sources;
  sources.cpuid = &cpuid;
  sources.clocks = &clocks;
  // `root` still holds its default "/" here, so the facts come from this machine.
  sources.processor = ReadProcessorFacts(sources.root);
  sources.folders = LiveSystemFolders();
  sources.deviceLibrary = FindDeviceLibrary();
  return sources;
}

void BuildSystemReport(std::string& report, const ReportSources& sources) {
  // The same `piece` is reused for every section; each Get* call replaces its content before it is
  // appended.
  std::string piece;
  report = Banner(35, "系统信息", 37) + "\r\n\r\n";
  GetOsReport(piece, sources.root);
  report += piece;
  // The processor section is left out unless both sources are set, which is the case for
  // ReportSources built without Live().
  if (sources.cpuid != nullptr && sources.clocks != nullptr) {
    GetCpuReport(piece, *sources.cpuid, *sources.clocks, sources.processor);
    report += piece;
  }
  // The size of the address space is one past its highest address. For example, a maximum of
  // 0xFFFF gives 0x10000 bytes.
  const uint64_t addressSpace = sources.processor.maximumAddress + 1;
  GetMemoryReport(piece, sources.root, addressSpace);
  report += piece;
  GetWindowsDirReport(piece, sources.folders);
  report += piece;
  GetSystemDirReport(piece, sources.folders);
  report += piece;
  // The board and SDK sections appear only when their readers succeed. The SDK section also gets
  // its banner only then, while the USB and device sections are always written with their banners.
  if (GetBoardBiosReport(piece, sources.root)) report += piece;
  if (GetSdkVersionReport(piece, sources.deviceLibrary)) report += "\r\n" + Banner(35, "SDK信息", 37) + "\r\n\r\n" + piece;
  GetUsbReport(piece, sources.root);
  report += "\r\n" + Banner(35, "USB信息", 37) + "\r\n\r\n" + piece;
  GetDeviceReport(piece);
  report += "\r\n" + Banner(31, "KV520硬件设备信息", 32) + "\r\n\r\n" + piece;
}

}  // namespace kv::sysprobe
