// GBK <-> UTF-8 through glibc iconv.
#include "platform/text_codec.h"

#include <cerrno>
#include <iconv.h>
#include <memory>

namespace kv::platform {
namespace {

struct IconvCloser {
  void operator()(iconv_t cd) const { iconv_close(cd); }
};
using IconvHandle = std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser>;

IconvHandle Open(const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
  return IconvHandle(cd);
}

// Runs the conversion; on an invalid sequence either substitutes (returns false
// through `ok` only when substitution is off) or stops.
std::optional<std::string> Convert(const char* to, const char* from, std::string_view in,
                                   std::string_view replacement) {
  IconvHandle cd = Open(to, from);
  if (!cd) return std::nullopt;
  std::string out;
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char buf[256];
  while (srcLeft > 0) {
    char* dst = buf;
    size_t dstLeft = sizeof buf;
    size_t rc = iconv(cd.get(), &src, &srcLeft, &dst, &dstLeft);
    out.append(buf, dst - buf);
    if (rc != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL (a truncated sequence at the end).
    if (replacement.empty()) return std::nullopt;
    out.append(replacement);
    // Skip one byte of a GBK lead/trail pair, or the rest of a truncated tail.
    size_t skip = (errno == EINVAL) ? srcLeft : 1;
    src += skip;
    srcLeft -= skip;
  }
  char* dst = buf;
  size_t dstLeft = sizeof buf;
  iconv(cd.get(), nullptr, nullptr, &dst, &dstLeft);
  out.append(buf, dst - buf);
  return out;
}

}  // namespace

std::string GbkToUtf8(std::string_view gbk) {
  auto out = Convert("UTF-8", "GBK", gbk, "\xEF\xBF\xBD");
  return out ? *out : std::string();
}

std::optional<std::string> Utf8ToGbk(std::string_view utf8) {
  return Convert("GBK", "UTF-8", utf8, {});
}

}  // namespace kv::platform
