// GBK <-> UTF-16 through glibc iconv, substituting what does not convert.
#include "automation/ansi_code_page.h"

#include <bit>
#include <cstring>
#include <cerrno>
#include <iconv.h>
#include <memory>
#include <type_traits>

namespace kv::com {
namespace {

constexpr const char* kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

struct IconvCloser {
  void operator()(iconv_t cd) const { iconv_close(cd); }
};
using IconvHandle = std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser>;

IconvHandle Open(const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
  return IconvHandle(cd);
}

// Converts `in`; at a sequence that does not convert, appends `replacement` and skips
// what `skip` says (in bytes) before going on.
template <class SkipFn>
std::string Convert(const char* to, const char* from, const char* in, size_t inBytes, std::string_view replacement,
                    SkipFn skip) {
  std::string out;
  IconvHandle cd = Open(to, from);
  if (!cd) return out;
  char* src = const_cast<char*>(in);
  size_t left = inBytes;
  char buf[256];
  while (left > 0) {
    char* dst = buf;
    size_t room = sizeof buf;
    size_t rc = iconv(cd.get(), &src, &left, &dst, &room);
    out.append(buf, dst - buf);
    if (rc != static_cast<size_t>(-1) || errno == E2BIG) continue;
    out.append(replacement);
    size_t n = errno == EINVAL ? left : skip(src, left);
    src += n;
    left -= n;
  }
  char* dst = buf;
  size_t room = sizeof buf;
  iconv(cd.get(), nullptr, nullptr, &dst, &room);
  out.append(buf, dst - buf);
  return out;
}

}  // namespace

std::string OleToAnsi(std::u16string_view text) {
  auto skip = [](const char* at, size_t left) -> size_t {
    // A surrogate pair that does not convert is one character: skip both units.
    char16_t unit;
    std::memcpy(&unit, at, sizeof unit);
    if (unit >= 0xD800 && unit <= 0xDBFF && left >= 4) {
      char16_t next;
      std::memcpy(&next, at + 2, sizeof next);
      if (next >= 0xDC00 && next <= 0xDFFF) return 4;
    }
    return 2;
  };
  return Convert("GBK", kUtf16, reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t), "?", skip);
}

BSTR AnsiToOle(std::string_view gbk) {
  const char16_t replacement = u'\uFFFD';
  std::string bytes = Convert(kUtf16, "GBK", gbk.data(), gbk.size(),
                              std::string_view(reinterpret_cast<const char*>(&replacement), sizeof replacement),
                              [](const char*, size_t) -> size_t { return 1; });
  std::u16string wide(bytes.size() / sizeof(char16_t), u'\0');
  std::memcpy(wide.data(), bytes.data(), wide.size() * sizeof(char16_t));
  return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

}  // namespace kv::com
