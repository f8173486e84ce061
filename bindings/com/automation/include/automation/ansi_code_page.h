// The conversion code page of the automation layer: BSTRs (UTF-16) become 8-bit strings for
// the device library and its 8-bit texts become BSTRs. The 8-bit code page is GBK, the
// code page of every text the kit's C interfaces take and hand out.
#pragma once

#include <string>
#include <string_view>

#include "automation/bstr.h"

namespace kv::com {

// UTF-16 to GBK. A character that GBK cannot represent (or a lone surrogate) becomes '?'.
std::string OleToAnsi(std::u16string_view text);

// GBK to a new BSTR. A byte sequence that is not GBK becomes U+FFFD. Null when the string
// cannot be allocated.
BSTR AnsiToOle(std::string_view gbk);

}  // namespace kv::com
