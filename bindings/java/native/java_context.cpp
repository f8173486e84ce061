// The Java context object and the KVContext record built from it.
#include "java_context.h"

namespace jbridge {
namespace {

// GetFieldID with a failed lookup (NoSuchFieldError) turned into null.
jfieldID FindField(JNIEnv* env, jclass cls, const char* name, const char* signature) {
  // GetFieldID raises NoSuchFieldError for a missing or differently typed field; clearing it lets
  // FindContextFields return false with nothing pending.
  jfieldID id = env->GetFieldID(cls, name, signature);
  if (env->ExceptionCheck()) {
    env->ExceptionClear();
    return nullptr;
  }
  return id;
}

// A new byte[] holding `length` bytes; null with an exception pending when it cannot be made.
jbyteArray NewByteArray(JNIEnv* env, const uint8_t* bytes, jsize length) {
  jbyteArray array = env->NewByteArray(length);
  if (array == nullptr) return nullptr;
  env->SetByteArrayRegion(array, 0, length, reinterpret_cast<const jbyte*>(bytes));
  if (env->ExceptionCheck()) return nullptr;
  return array;
}

}  // namespace

// Stops at the first missing field, so slots filled before it keep their IDs while later ones stay
// null.
bool FindContextFields(JNIEnv* env, jclass cls, unsigned wanted, ContextFieldIds* ids) {
  struct Wanted {
    ContextField field;
    const char* name;
    const char* signature;
    // A member pointer lets the single loop below store each ID in its own slot.
    jfieldID ContextFieldIds::*slot;
  };
  static constexpr Wanted kFields[] = {
      {kIndexField, "dwIndex", "I", &ContextFieldIds::dwIndex},
      {kVersionField, "dwVersion", "I", &ContextFieldIds::dwVersion},
      {kCustomerField, "dwCustomer", "I", &ContextFieldIds::dwCustomer},
      {kLockField, "hLock", "I", &ContextFieldIds::hLock},
      {kAtrField, "bAtr", "[B", &ContextFieldIds::bAtr},
      {kIdField, "bID", "[B", &ContextFieldIds::bID},
  };
  for (const Wanted& f : kFields) {
    // Example: wanted = kIndexField | kLockField (0b1001) looks up only dwIndex and hLock.
    if ((wanted & f.field) == 0) continue;
    jfieldID id = FindField(env, cls, f.name, f.signature);
    if (id == nullptr) return false;
    ids->*f.slot = id;
  }
  return true;
}

JavaContext::JavaContext(JNIEnv* env, jobject object, unsigned wanted)
    : env_(env), object_(object) {
  // A null object skips the lookup and leaves ok_ false.
  if (object_ == nullptr) return;
  jclass cls = env_->GetObjectClass(object_);
  ok_ = FindContextFields(env_, cls, wanted, &ids_);
  env_->DeleteLocalRef(cls);
}

KVContext JavaContext::Record() const {
  KVContext record{};
  // dwIndex is read unconditionally, so every context used here must have wanted kIndexField.
  record.dwIndex = static_cast<uint32_t>(env_->GetIntField(object_, ids_.dwIndex));
  // hLock stays 0 from the zeroed record when that field was not wanted.
  if (ids_.hLock != nullptr) {
    record.hLock = static_cast<KVHANDLE>(env_->GetIntField(object_, ids_.hLock));
  }
  return record;
}

bool JavaContext::StoreOpened(const KVContext& record) const {
  env_->SetIntField(object_, ids_.dwVersion, static_cast<jint>(record.dwVersion));
  env_->SetIntField(object_, ids_.dwCustomer, static_cast<jint>(record.dwCustomer));
  // The whole fixed-size array is copied, whatever its contents.
  jbyteArray atr = NewByteArray(env_, record.bAtr, sizeof record.bAtr);
  // On this early return dwVersion and dwCustomer are already stored; if the bID array fails
  // instead, bAtr is already replaced too.
  if (atr == nullptr) return false;
  env_->SetObjectField(object_, ids_.bAtr, atr);
  // Deleting each local reference once it is stored keeps this call from holding extra references.
  env_->DeleteLocalRef(atr);
  jbyteArray id = NewByteArray(env_, record.bID, sizeof record.bID);
  if (id == nullptr) return false;
  env_->SetObjectField(object_, ids_.bID, id);
  env_->DeleteLocalRef(id);
  return true;
}

void JavaContext::ClearLock() const { env_->SetIntField(object_, ids_.hLock, 0); }

}  // namespace jbridge
