// Java strings to and from the device library: file IDs and paths go in as the JNI UTF bytes,
// error texts come out of GBK.
#pragma once

#include <jni.h>

#include <cstddef>
#include <string_view>

namespace jbridge {

// The modified UTF-8 bytes of a Java string (the JNI UTF form), unconverted, held for one
// native call. A null string gives a null text.
class UtfText {
 public:
  UtfText(JNIEnv* env, jstring string);
  ~UtfText();
  UtfText(const UtfText&) = delete;
  UtfText& operator=(const UtfText&) = delete;

  // True when the JVM could not provide the bytes (an OutOfMemoryError is pending).
  bool failed() const { return string_ != nullptr && text_ == nullptr; }
  bool isNull() const { return string_ == nullptr; }
  const char* c_str() const { return text_; }

 private:
  JNIEnv* env_;
  jstring string_;
  const char* text_ = nullptr;
};

// A new Java string of the characters of a GBK text, at most `maxUnits` UTF-16 units long.
// Returns null with an exception pending when the JVM cannot create it.
jstring NewStringFromGbk(JNIEnv* env, std::string_view gbk, std::size_t maxUnits);

}  // namespace jbridge
