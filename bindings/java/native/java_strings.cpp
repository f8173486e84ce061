// Java strings to and from the device library.
#include "java_strings.h"

#include <string>

#include "platform/text_codec.h"

namespace jbridge {

UtfText::UtfText(JNIEnv* env, jstring string) : env_(env), string_(string) {
  if (string_ != nullptr) text_ = env_->GetStringUTFChars(string_, nullptr);
}

UtfText::~UtfText() {
  if (text_ != nullptr) env_->ReleaseStringUTFChars(string_, text_);
}

jstring NewStringFromGbk(JNIEnv* env, std::string_view gbk, std::size_t maxUnits) {
  std::u16string units = kv::platform::GbkToUtf16(gbk);
  // Every GBK character lies in the Basic Multilingual Plane: one unit each, so the cut
  // never splits a character.
  if (units.size() > maxUnits) units.resize(maxUnits);
  static_assert(sizeof(jchar) == sizeof(char16_t));
  static const jchar kNoUnit = 0;  // NewString wants a valid pointer even for no characters
  return env->NewString(units.empty() ? &kNoUnit : reinterpret_cast<const jchar*>(units.data()),
                        static_cast<jsize>(units.size()));
}

}  // namespace jbridge
