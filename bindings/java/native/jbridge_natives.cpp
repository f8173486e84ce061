// The 14 natives of com.KV520.KV520: each checks and converts its Java arguments, builds a
// KVContext on its own stack, calls the device function of the same name and returns its code.
// Nothing is kept between calls.
#include "com_KV520_KV520.h"  // generated from the Java class: the compiler checks the signatures

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "java_arrays.h"
#include "java_context.h"
#include "java_strings.h"
#include "kv520_32.h"

using jbridge::ArrayLength;
using jbridge::ByteArrayElements;
using jbridge::IntArrayElements;
using jbridge::JavaContext;
using jbridge::UtfText;

namespace {

// Returned when the JVM could not hand out a buffer or create an object; its exception
// (an OutOfMemoryError) is pending and is what the Java caller sees.
constexpr uint32_t kJvmFailure = KV_E_ERROR_UNKNOWN;

// Capacity of the text buffer of KVFormatErrorMessage (holds every text) and the most UTF-16
// units its Java string may have.
constexpr uint32_t kMessageBytes = 128;
constexpr std::size_t kMessageUnits = 256;

jint Result(uint32_t code) { return static_cast<jint>(code); }

// Room for `capacity` more local references for the length of a scope.
class LocalFrame {
 public:
  LocalFrame(JNIEnv* env, jint capacity) : env_(env), ok_(env->PushLocalFrame(capacity) == 0) {}
  ~LocalFrame() {
    if (ok_) env_->PopLocalFrame(nullptr);
  }
  LocalFrame(const LocalFrame&) = delete;
  LocalFrame& operator=(const LocalFrame&) = delete;
  // False when the JVM had no room (an OutOfMemoryError is pending).
  bool ok() const { return ok_; }

 private:
  JNIEnv* env_;
  bool ok_;
};

// A length the caller gives for an array: it must not be negative or exceed the array.
bool FitsArray(JNIEnv* env, jint length, jarray array) {
  return length >= 0 && static_cast<uint32_t>(length) <= ArrayLength(env, array);
}

// An int[] the library writes its one element into: null is allowed where the library takes
// a null pointer (`optional`), an empty array never is.
bool UsableSlotArray(JNIEnv* env, jintArray array, bool optional) {
  if (array == nullptr) return optional;
  return ArrayLength(env, array) >= 1;
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_com_KV520_KV520_KVEnum(JNIEnv* env, jclass, jobjectArray contexts,
                                                   jintArray count) {
  if (!UsableSlotArray(env, count, false)) return Result(KV_E_INVALID_PARAMETER);
  // The count element is copied back when this goes, on every path: it always holds the
  // number of tokens found.
  IntArrayElements countElement(env, count);
  if (countElement.failed()) return Result(kJvmFailure);
  const uint32_t rc = KVEnum(nullptr, countElement.data());
  const uint32_t found = countElement.data()[0];
  if (rc != KV_E_INSUFFICIENT_BUFFER || contexts == nullptr) return Result(rc);
  if (ArrayLength(env, contexts) < found) return Result(rc);
  if (found == 0) return Result(KV_S_SUCCESS);

  // Every element below the count must be an object with an int dwIndex, looked up on its
  // own class. All are checked before any is written, and each is written through the
  // reference it was checked with, whatever another thread does to the array meanwhile.
  LocalFrame frame(env, static_cast<jint>(found) + 1);  // the elements and one class at a time
  if (!frame.ok()) return Result(kJvmFailure);
  std::vector<std::pair<jobject, jfieldID>> elements;
  elements.reserve(found);
  for (uint32_t i = 0; i < found; ++i) {
    jobject element = env->GetObjectArrayElement(contexts, static_cast<jsize>(i));
    if (element == nullptr) return Result(KV_E_INVALID_PARAMETER);
    jclass cls = env->GetObjectClass(element);
    jbridge::ContextFieldIds ids;
    const bool usable = jbridge::FindContextFields(env, cls, jbridge::kIndexField, &ids);
    env->DeleteLocalRef(cls);
    if (!usable) return Result(KV_E_INVALID_PARAMETER);
    elements.emplace_back(element, ids.dwIndex);
  }
  for (uint32_t i = 0; i < found; ++i) {
    env->SetIntField(elements[i].first, elements[i].second, static_cast<jint>(i));
  }
  return Result(KV_S_SUCCESS);
}

JNIEXPORT jint JNICALL Java_com_KV520_KV520_KVOpen(JNIEnv* env, jclass, jobject context) {
  // Every field KVOpen writes is looked up first, so that a class lacking one is refused
  // before the device is opened.
  const JavaContext ctx(env, context,
                        jbridge::kIndexField | jbridge::kLockField | jbridge::kVersionField |
                            jbridge::kCustomerField | jbridge::kAtrField | jbridge::kIdField);
  if (!ctx.ok()) return Result(KV_E_INVALID_PARAMETER);
  KVContext record = ctx.Record();
  const uint32_t rc = KVOpen(&record);
  if (rc != KV_S_SUCCESS) return Result(rc);
  if (!ctx.StoreOpened(record)) return Result(kJvmFailure);
  return Result(KV_S_SUCCESS);
}

JNIEXPORT jint JNICALL Java_com_KV520_KV520_KVClose(JNIEnv* env, jclass, jobject context) {
  const JavaContext ctx(env, context, jbridge::kIndexField | jbridge::kLockField);
  if (!ctx.ok()) return Result(KV_E_INVALID_PARAMETER);
  KVContext record = ctx.Record();
  const uint32_t rc = KVClose(&record);
  if (rc == KV_S_SUCCESS) ctx.ClearLock();
  return Result(rc);
}

JNIEXPORT jint JNICALL Java_com_KV520_KV520_KVControl(JNIEnv* env, jclass, jobject context,
                                                      jint code, jbyteArray in, jint inLen,
                                                      jbyteArray out, jint /*outLen*/,
                                                      jintArray returned) {
  const JavaContext ctx(env, context, jbridge::kIndexField);
  if (!ctx.ok() || !FitsArray(env, inLen, in) || !UsableSlotArray(env, returned, true)) {
    return Result(KV_E_INVALID_PARAMETER);
  }
  ByteArrayElements input(env, in);
  ByteArrayElements output(env, out);
  IntArrayElements returnedLength(env, returned);
  if (input.failed() || output.failed() || returnedLength.failed()) return Result(kJvmFailure);
  KVContext record = ctx.Record();
  return Result(KVControl(&record, static_cast<uint32_t>(code), input.data(),
                          static_cast<uint32_t>(inLen), output.data(), output.length(),
                          returnedLength.data()));
}

JNIEXPORT jint JNICALL Java_com_KV520_KV520_KVCreateDir(JNIEnv* env, jclass, jobject context,
                                                        jstring fileId, jint size, jint type) {
  const JavaContext ctx(env, context, jbridge::kIndexField);
  // A sub-directory's ID is read from the text; only the root may go without one.
  if (!ctx.ok() || (fileId == nullptr && type == KV_SUB_DIR)) {
    return Result(KV_E_INVALID_PARAMETER);
  }
  const UtfText id(env, fileId);
  if (id.failed()) return Result(kJvmFailure);
  KVContext record = ctx.Record();
  return Result(KVCreateDir(&record, id.c_str(), static_cast<uint32_t>(size),
                            static_cast<uint32_t>(type)));
}

JNIEXPORT jint JNICALL Java_com_KV520_KV520_KVChangeDir(JNIEnv* env, jclass, jobject context,
                                                        jstring path) {
  const JavaContext ctx(env, context, jbridge::kIndexField);
  if (!ctx.ok() || path == nullptr) return Result(KV_E_INVALID_PARAMETER);
  const UtfText text(env, path);
  if (text.failed()) return Result(kJvmFailure);
  KVContext record = ctx.Record();
  return Result(KVChangeDir(&record, text.c_str()));
}

JNIEXPORT jint JNICALL Java_com_KV520_KV520_KVEraseDir(JNIEnv* env, jclass, jobject context,
                                                       jstring subDir) {
  const JavaContext ctx(env, context, jbridge::kIndexField);
  if (!ctx.ok()) return Result(KV_E_INVALID_PARAMETER);
  const UtfText text(env, subDir);  // null passes as a null text, which the library wants
  if (text.failed()) return Result(kJvmFailure);
  KVContext record = ctx.Record();
  return Result(KVEraseDir(&record, text.c_str()));
}

JNIEXPORT jint JNICALL Java_com_KV520_KV520_KVVerifyPin(JNIEnv* env, jclass, jobject context,
                                                        jbyteArray pin, jint type) {
  const JavaContext ctx(env, context, jbridge::kIndexField);
  if (!ctx.ok()) return Result(KV_E_INVALID_PARAMETER);
  ByteArrayElements pinBytes(env, pin);
  if (pinBytes.failed()) return Result(kJvmFailure);
  KVContext record = ctx.Record();
  return Result(KVVerifyPin(&record, pinBytes.data(), pinBytes.length(),
                            static_cast<uint32_t>(type)));
}

JNIEXPORT jint JNICALL Java_com_KV520_KV520_KVChangePin(JNIEnv* env, jclass, jobject context,
                                                        jbyteArray oldPin, jint /*oldLen*/,
                                                        jbyteArray newPin, jint /*newLen*/,
                                                        jint type, jint tries) {
  const JavaContext ctx(env, context, jbridge::kIndexField);
  if (!ctx.ok()) return Result(KV_E_INVALID_PARAMETER);
  // The PIN lengths are the arrays' own; the int lengths are not used.
  ByteArrayElements oldBytes(env, oldPin);
  ByteArrayElements newBytes(env, newPin);
  if (oldBytes.failed() || newBytes.failed()) return Result(kJvmFailure);
  KVContext record = ctx.Record();
  return Result(KVChangePin(&record, oldBytes.data(), oldBytes.length(), newBytes.data(),
                            newBytes.length(), static_cast<uint32_t>(type),
                            static_cast<uint32_t>(tries)));
}

JNIEXPORT jint JNICALL Java_com_KV520_KV520_KVWriteFile(JNIEnv* env, jclass, jobject context,
                                                        jstring fileId, jint offset,
                                                        jbyteArray data, jint len) {
  const JavaContext ctx(env, context, jbridge::kIndexField);
  if (!ctx.ok() || fileId == nullptr || !FitsArray(env, len, data)) {
    return Result(KV_E_INVALID_PARAMETER);
  }
  const UtfText id(env, fileId);
  ByteArrayElements bytes(env, data);
  if (id.failed() || bytes.failed()) return Result(kJvmFailure);
  KVContext record = ctx.Record();
  return Result(KVWriteFile(&record, id.c_str(), static_cast<uint32_t>(offset), bytes.data(),
                            static_cast<uint32_t>(len)));
}

JNIEXPORT jint JNICALL Java_com_KV520_KV520_KVExecute(JNIEnv* env, jclass, jobject context,
                                                      jstring fileId, jbyteArray in, jint inLen,
                                                      jbyteArray out, jint /*outLen*/,
                                                      jintArray returned) {
  const JavaContext ctx(env, context, jbridge::kIndexField);
  if (!ctx.ok() || fileId == nullptr || !FitsArray(env, inLen, in) ||
      !UsableSlotArray(env, returned, true)) {
    return Result(KV_E_INVALID_PARAMETER);
  }
  const UtfText id(env, fileId);
  ByteArrayElements input(env, in);
  ByteArrayElements output(env, out);  // its length is the capacity; outLen is not used
  IntArrayElements returnedLength(env, returned);
  if (id.failed() || input.failed() || output.failed() || returnedLength.failed()) {
    return Result(kJvmFailure);
  }
  KVContext record = ctx.Record();
  return Result(KVExecute(&record, id.c_str(), input.data(), static_cast<uint32_t>(inLen),
                          output.data(), output.length(), returnedLength.data()));
}

JNIEXPORT jint JNICALL Java_com_KV520_KV520_KVCreateFile(JNIEnv* env, jclass, jobject context,
                                                         jstring fileId, jint size, jint type) {
  const JavaContext ctx(env, context, jbridge::kIndexField);
  if (!ctx.ok() || fileId == nullptr) return Result(KV_E_INVALID_PARAMETER);
  const UtfText id(env, fileId);
  if (id.failed()) return Result(kJvmFailure);
  KVContext record = ctx.Record();
  return Result(KVCreateFile(&record, id.c_str(), static_cast<uint32_t>(size),
                             static_cast<uint32_t>(type)));
}

JNIEXPORT jint JNICALL Java_com_KV520_KV520_KVGenRsaKey(JNIEnv* env, jclass, jobject context,
                                                        jint bits, jint exp, jstring pubFileId,
                                                        jstring priFileId, jbyteArray pubKey,
                                                        jintArray pubLen, jbyteArray priKey,
                                                        jintArray priLen) {
  const JavaContext ctx(env, context, jbridge::kIndexField);
  if (!ctx.ok() || pubFileId == nullptr || priFileId == nullptr ||
      !UsableSlotArray(env, pubLen, false) || !UsableSlotArray(env, priLen, false)) {
    return Result(KV_E_INVALID_PARAMETER);
  }
  const UtfText pubId(env, pubFileId);
  const UtfText priId(env, priFileId);
  ByteArrayElements pubBytes(env, pubKey);
  ByteArrayElements priBytes(env, priKey);
  IntArrayElements pubLength(env, pubLen);
  IntArrayElements priLength(env, priLen);
  if (pubId.failed() || priId.failed() || pubBytes.failed() || priBytes.failed() ||
      pubLength.failed() || priLength.failed()) {
    return Result(kJvmFailure);
  }
  // The capacities are the key arrays' lengths; the library writes back the needed or exact
  // key-file sizes, which reach the Java arrays.
  pubLength.data()[0] = pubBytes.length();
  priLength.data()[0] = priBytes.length();
  KVContext record = ctx.Record();
  return Result(KVGenRsaKey(&record, static_cast<uint32_t>(bits), static_cast<uint32_t>(exp),
                            pubId.c_str(), priId.c_str(), pubBytes.data(), pubLength.data(),
                            priBytes.data(), priLength.data()));
}

JNIEXPORT jint JNICALL Java_com_KV520_KV520_KVFormatErrorMessage(JNIEnv* env, jclass, jint code,
                                                                 jobjectArray msg) {
  if (ArrayLength(env, msg) < 1) return Result(KV_E_INVALID_PARAMETER);
  char text[kMessageBytes] = {};
  const uint32_t rc = KVFormatErrorMessage(static_cast<uint32_t>(code), text, sizeof text);
  if (rc != KV_S_SUCCESS) return Result(rc);
  jstring string = jbridge::NewStringFromGbk(env, std::string_view(text, std::strlen(text)),
                                             kMessageUnits);
  if (string == nullptr) return Result(kJvmFailure);
  env->SetObjectArrayElement(msg, 0, string);
  const bool stored = !env->ExceptionCheck();
  if (!stored) env->ExceptionClear();  // an array whose element type cannot hold a String
  env->DeleteLocalRef(string);
  return Result(stored ? KV_S_SUCCESS : KV_E_INVALID_PARAMETER);
}

}  // extern "C"
