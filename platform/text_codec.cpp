// GBK <-> UTF-8 / UTF-16 through glibc iconv.
#include "platform/text_codec.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <type_traits>

namespace kv::platform {
namespace {

constexpr const char* kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

struct IconvCloser {
  void operator()(iconv_t cd) const { iconv_close(cd); }
};
using IconvHandle = std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser>;

// How many input bytes an unconvertible sequence at `at` (with `left` bytes remaining)
// spans; 0 refuses the whole conversion.
using SkipFn = size_t (*)(const char* at, size_t left);

size_t SkipOneByte(const char*, size_t) { return 1; }
size_t Refuse(const char*, size_t) { return 0; }

// A UTF-16 surrogate pair that does not convert is one character: skip both units.
size_t SkipUtf16Character(const char* at, size_t left) {
  char16_t unit;
  std::memcpy(&unit, at, sizeof unit);
  if (unit >= 0xD800 && unit <= 0xDBFF && left >= 4) {
    char16_t next;
    std::memcpy(&next, at + 2, sizeof next);
    if (next >= 0xDC00 && next <= 0xDFFF) return 4;
  }
  return 2;
}

// Converts `in`; at a sequence that does not convert, appends `replacement` and skips what
// `skip` says. A truncated sequence at the end is replaced once (or refused).
std::optional<std::string> Convert(const char* to, const char* from, const char* in, size_t inBytes,
                                   std::string_view replacement, SkipFn skip) {
  iconv_t raw = iconv_open(to, from);
  if (raw == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  IconvHandle cd(raw);
  std::string out;
  char* src = const_cast<char*>(in);
  size_t left = inBytes;
  char buf[256];
  while (left > 0) {
    char* dst = buf;
    size_t room = sizeof buf;
    size_t rc = iconv(cd.get(), &src, &left, &dst, &room);
    out.append(buf, dst - buf);
    if (rc != static_cast<size_t>(-1) || errno == E2BIG) continue;
    const bool truncated = errno == EINVAL;
    size_t n = skip(src, left);
    if (n == 0) return std::nullopt;
    if (truncated) n = left;
    out.append(replacement);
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

std::string GbkToUtf8(std::string_view gbk) {
  return Convert("UTF-8", "GBK", gbk.data(), gbk.size(), "\xEF\xBF\xBD", SkipOneByte).value_or(std::string());
}

std::optional<std::string> Utf8ToGbk(std::string_view utf8) {
  return Convert("GBK", "UTF-8", utf8.data(), utf8.size(), {}, Refuse);
}

std::u16string GbkToUtf16(std::string_view gbk) {
  const char16_t replacement = u'\uFFFD';
  std::string bytes = Convert(kUtf16, "GBK", gbk.data(), gbk.size(),
                              std::string_view(reinterpret_cast<const char*>(&replacement), sizeof replacement),
                              SkipOneByte)
                          .value_or(std::string());
  std::u16string wide(bytes.size() / sizeof(char16_t), u'\0');
  std::memcpy(wide.data(), bytes.data(), wide.size() * sizeof(char16_t));
  return wide;
}

std::string Utf16ToGbk(std::u16string_view text, char replacement) {
  return Convert("GBK", kUtf16, reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t),
                 std::string_view(&replacement, 1), SkipUtf16Character)
      .value_or(std::string());
}

std::optional<std::string> Utf16ToGbkStrict(std::u16string_view text) {
  return Convert("GBK", kUtf16, reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t), {}, Refuse);
}

}  // namespace kv::platform
