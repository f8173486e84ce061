// The Java context object: its fields, found on the object's own class for every call, and
// the KVContext record built from them on the native's stack.
#pragma once

#include <jni.h>

#include <cstdint>

#include "kv520_32.h"

namespace jbridge {

// The fields a native needs; a context class without one of them is refused.
enum ContextField : unsigned {
  kIndexField = 1u << 0,     // int dwIndex
  kVersionField = 1u << 1,   // int dwVersion
  kCustomerField = 1u << 2,  // int dwCustomer
  kLockField = 1u << 3,      // int hLock
  kAtrField = 1u << 4,       // byte[] bAtr
  kIdField = 1u << 5,        // byte[] bID
};

struct ContextFieldIds {
  jfieldID dwIndex = nullptr;
  jfieldID dwVersion = nullptr;
  jfieldID dwCustomer = nullptr;
  jfieldID hLock = nullptr;
  jfieldID bAtr = nullptr;
  jfieldID bID = nullptr;
};

// Looks up the instance fields named in `wanted` on `cls`. Returns false, with nothing
// pending, when one is missing or has another type.
bool FindContextFields(JNIEnv* env, jclass cls, unsigned wanted, ContextFieldIds* ids);

// A context object bound to the fields one native needs.
class JavaContext {
 public:
  // Binds `object`; check ok() before anything else. A null object is not ok.
  JavaContext(JNIEnv* env, jobject object, unsigned wanted);
  JavaContext(const JavaContext&) = delete;
  JavaContext& operator=(const JavaContext&) = delete;

  bool ok() const { return ok_; }

  // A zeroed record holding dwIndex, and hLock when that field was wanted.
  KVContext Record() const;

  // Stores what KVOpen filled: dwVersion, dwCustomer, and new arrays for bAtr and bID.
  // Returns false when the JVM could not create an array (its exception is pending).
  bool StoreOpened(const KVContext& record) const;

  // Sets hLock to 0.
  void ClearLock() const;

 private:
  JNIEnv* env_;
  jobject object_;
  ContextFieldIds ids_;
  bool ok_ = false;
};

}  // namespace jbridge
