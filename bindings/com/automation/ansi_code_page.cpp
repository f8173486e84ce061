// The automation layer's 8-bit code page (GBK), converted by the platform's text codec.
#include "automation/ansi_code_page.h"

#include "platform/text_codec.h"

namespace kv::com {

std::string OleToAnsi(std::u16string_view text) { return kv::platform::Utf16ToGbk(text, '?'); }

BSTR AnsiToOle(std::string_view gbk) {
  std::u16string wide = kv::platform::GbkToUtf16(gbk);
  return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

}  // namespace kv::com
