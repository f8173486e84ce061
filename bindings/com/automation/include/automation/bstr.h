// BSTR: a length-prefixed, zero-terminated UTF-16 string. The pointer addresses the first
// character; the 32-bit byte length sits just before it. Strings live on the C heap, so a
// BSTR allocated by one copy of this layer can be freed by another (a client and a module).
// A null BSTR is the empty string.
#pragma once

#include <string>
#include <string_view>

#include "automation/types.h"

namespace kv::com {

using BSTR = OLECHAR*;

// Copies a zero-terminated string; null gives null. Null on allocation failure.
BSTR SysAllocString(const OLECHAR* text);
// Copies `length` characters (embedded zeros included); a null `text` gives `length`
// zeroed characters. Null on allocation failure.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
void SysFreeString(BSTR text);
// Length in characters, without the terminator; 0 for null.
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);

// Owns one BSTR.
class BStr {
 public:
  BStr() = default;
  explicit BStr(std::u16string_view text) : s_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
  static BStr Adopt(BSTR owned) {
    BStr b;
    b.s_ = owned;
    return b;
  }
  BStr(const BStr&) = delete;
  BStr& operator=(const BStr&) = delete;
  BStr(BStr&& other) noexcept : s_(other.s_) { other.s_ = nullptr; }
  BStr& operator=(BStr&& other) noexcept {
    if (this != &other) {
      SysFreeString(s_);
      s_ = other.s_;
      other.s_ = nullptr;
    }
    return *this;
  }
  ~BStr() { SysFreeString(s_); }

  BSTR Get() const { return s_; }
  BSTR* Put() {
    SysFreeString(s_);
    s_ = nullptr;
    return &s_;
  }
  BSTR Detach() {
    BSTR s = s_;
    s_ = nullptr;
    return s;
  }
  std::u16string_view View() const { return s_ ? std::u16string_view(s_, SysStringLen(s_)) : std::u16string_view(); }

 private:
  BSTR s_ = nullptr;
};

}  // namespace kv::com
