// Scoped access to the elements of a Java byte[] or int[] for the length of one native call.
#pragma once

#include <jni.h>

#include <cstdint>

namespace jbridge {

struct ByteArrayTraits {
  using Array = jbyteArray;
  using Element = jbyte;
  using Native = uint8_t;
  static jbyte* Get(JNIEnv* env, jbyteArray array) {
    return env->GetByteArrayElements(array, nullptr);
  }
  static void Release(JNIEnv* env, jbyteArray array, jbyte* elements) {
    env->ReleaseByteArrayElements(array, elements, 0);
  }
};

struct IntArrayTraits {
  using Array = jintArray;
  using Element = jint;
  using Native = uint32_t;  // the library's 32-bit counts and lengths
  static jint* Get(JNIEnv* env, jintArray array) {
    return env->GetIntArrayElements(array, nullptr);
  }
  static void Release(JNIEnv* env, jintArray array, jint* elements) {
    env->ReleaseIntArrayElements(array, elements, 0);
  }
};

// Number of elements of an array; 0 for a null array.
inline uint32_t ArrayLength(JNIEnv* env, jarray array) {
  return array == nullptr ? 0 : static_cast<uint32_t>(env->GetArrayLength(array));
}

// The elements of one Java array as a buffer for the device library. They are released with
// copy-back when the object goes, so whatever the library wrote reaches the Java array. A
// null or empty array gives a null buffer of length 0: there is nothing to read or write.
template <typename Traits>
class ArrayElements {
 public:
  using Native = typename Traits::Native;

  ArrayElements(JNIEnv* env, typename Traits::Array array)
      : env_(env), array_(array), length_(ArrayLength(env, array)) {
    if (length_ == 0) return;
    elements_ = Traits::Get(env_, array_);
    // A null result leaves an OutOfMemoryError pending for the Java caller.
    failed_ = elements_ == nullptr;
  }
  ~ArrayElements() {
    if (elements_ != nullptr) Traits::Release(env_, array_, elements_);
  }
  ArrayElements(const ArrayElements&) = delete;
  ArrayElements& operator=(const ArrayElements&) = delete;

  bool failed() const { return failed_; }
  uint32_t length() const { return length_; }
  // The elements as the library's type: byte and unsigned char, int and unsigned int may
  // alias each other.
  Native* data() const { return reinterpret_cast<Native*>(elements_); }

 private:
  JNIEnv* env_;
  typename Traits::Array array_;
  uint32_t length_;
  typename Traits::Element* elements_ = nullptr;
  bool failed_ = false;
};

using ByteArrayElements = ArrayElements<ByteArrayTraits>;
using IntArrayElements = ArrayElements<IntArrayTraits>;

}  // namespace jbridge
