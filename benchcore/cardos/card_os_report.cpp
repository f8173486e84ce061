// The output lines of failed card-OS calls and the texts of the virtual-card check.
#include "cardos/card_os.h"

const char* const kVirtualCardErrorCaption = "KV520 Virtual File System Error";
const char* const kVirtualCardErrorLead =
    "There was something error from target system!\n\nPlease check the following items:\n";

std::string FormatCardOsErrorLine(const char* errorName, const char* text) {
  std::string line = "*** ";
  line += errorName != nullptr ? errorName : "";
  line += " error :";
  line += text != nullptr ? text : "";
  line += " \n";
  return line;
}

void CCardOs::ReportCardOsError(const char* errorName, KV520::VfsResult status) {
  // A status without a text (not a VfsResult) prints an empty text.
  ReportCardOsError(errorName, m_card.GetErrorText(status));
}

void CCardOs::ReportCardOsError(const char* errorName, const char* text) {
  m_host.OutputText(FormatCardOsErrorLine(errorName, text));
}
