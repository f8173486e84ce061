// Java strings to and from the device library.
#include "java_strings.h"

#include <cstdint>
#include <vector>

#include "platform/text_codec.h"

namespace jbridge {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes UTF-8 into UTF-16, at most `maxUnits` units; a malformed sequence becomes one
// replacement character.
std::vector<jchar> Utf8ToUtf16(std::string_view utf8, std::size_t maxUnits) {
  std::vector<jchar> out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    std::size_t extra = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
      cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1;
      cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
      cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
      cp = lead & 0x07;
    } else {
      cp = kReplacement;
    }
    std::size_t used = 1;
    for (std::size_t k = 1; k <= extra; ++k) {
      if (i + k >= utf8.size() || (static_cast<unsigned char>(utf8[i + k]) & 0xC0) != 0x80) {
        cp = kReplacement;
        break;
      }
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
      used = k + 1;
    }
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    i += used;

    if (cp >= 0x10000) {
      if (out.size() + 2 > maxUnits) break;
      cp -= 0x10000;
      out.push_back(static_cast<jchar>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<jchar>(0xDC00 + (cp & 0x3FF)));
    } else {
      if (out.size() + 1 > maxUnits) break;
      out.push_back(static_cast<jchar>(cp));
    }
  }
  return out;
}

}  // namespace

UtfText::UtfText(JNIEnv* env, jstring string) : env_(env), string_(string) {
  if (string_ != nullptr) text_ = env_->GetStringUTFChars(string_, nullptr);
}

UtfText::~UtfText() {
  if (text_ != nullptr) env_->ReleaseStringUTFChars(string_, text_);
}

jstring NewStringFromGbk(JNIEnv* env, std::string_view gbk, std::size_t maxUnits) {
  const std::vector<jchar> units = Utf8ToUtf16(kv::platform::GbkToUtf8(gbk), maxUnits);
  static const jchar kNoUnit = 0;  // NewString wants a valid pointer even for no characters
  return env->NewString(units.empty() ? &kNoUnit : units.data(),
                        static_cast<jsize>(units.size()));
}

}  // namespace jbridge
