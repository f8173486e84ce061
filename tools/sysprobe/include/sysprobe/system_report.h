// The whole diagnostic report: banners and sections in their order.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "sysprobe/cpu_info.h"
#include "sysprobe/system_sections.h"

namespace kv::sysprobe {

// Where the report's facts come from. Live() reads this machine; tests put a fixture
// tree in `root` and recorded processors in `cpuid` and `clocks`.
struct ReportSources {
  std::filesystem::path root = "/";
  const CpuidSource* cpuid = nullptr;  // not owned
  CpuClocks* clocks = nullptr;         // not owned
  ProcessorFacts processor;
  SystemFolders folders;
  std::optional<std::filesystem::path> deviceLibrary;

  // This machine: root "/", its processor, its folders and libkv520_32 as the loader finds it.
  static ReportSources Live(const CpuidSource& cpuid, CpuClocks& clocks);
};

// The report, replacing `report`.
void BuildSystemReport(std::string& report, const ReportSources& sources);

}  // namespace kv::sysprobe
