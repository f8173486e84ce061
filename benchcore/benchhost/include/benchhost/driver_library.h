// The debug driver loaded with dlopen: its twelve exports, looked up by name.
#pragma once

#include <memory>
#include <string>

#include "benchcore/agdi.h"

namespace benchhost {

struct DriverExports {
  decltype(&::AG_Init) AG_Init = nullptr;
  decltype(&::AG_GoStep) AG_GoStep = nullptr;
  decltype(&::AG_BpInfo) AG_BpInfo = nullptr;
  decltype(&::AG_BreakFunc) AG_BreakFunc = nullptr;
  decltype(&::AG_MemAcc) AG_MemAcc = nullptr;
  decltype(&::AG_MemAtt) AG_MemAtt = nullptr;
  decltype(&::AG_RegAcc) AG_RegAcc = nullptr;
  decltype(&::AG_AllReg) AG_AllReg = nullptr;
  decltype(&::AG_Serial) AG_Serial = nullptr;
  decltype(&::AG_HistFunc) AG_HistFunc = nullptr;
  decltype(&::DllUv3Cap) DllUv3Cap = nullptr;
  decltype(&::EnumUv351) EnumUv351 = nullptr;
};

class CDriverLibrary {
 public:
  // Loads the library and looks up every export; null with the reason in `error` when
  // the library cannot be loaded or lacks one.
  static std::unique_ptr<CDriverLibrary> Open(const std::string& path, std::string& error);
  ~CDriverLibrary();
  CDriverLibrary(const CDriverLibrary&) = delete;
  CDriverLibrary& operator=(const CDriverLibrary&) = delete;

  const DriverExports& Exports() const { return m_exports; }

 private:
  explicit CDriverLibrary(void* handle) : m_handle(handle) {}
  void* m_handle;
  DriverExports m_exports;
};

}  // namespace benchhost
