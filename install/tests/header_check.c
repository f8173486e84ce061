/* Uses every name of the installed kv520_32.h the way an application does, in code that is
 * C and C++ alike: compiled as C99, C11, C++98, C++11 and later with every warning an
 * error, the header must stay silent. A switch over all result codes also shows that no
 * two of them share a value. */
#include <kv520_32.h>
#include <kv520_32_version_note.h>
#include <stddef.h>
#include <string.h>

typedef uint32_t (*ContextCall)(KVContext*);

/* Every result code is a case label here, and two equal case values would not compile, so this
   switch is what proves that no two codes share a value. A code whose bits above the low byte
   equal KV_E_INCORRECT_PIN also reads as "wrong PIN", as main checks with KV_E_INCORRECT_PIN + 3u.
   Any other code that is not listed reads as "status word". */
static const char* Describe(KV_ERROR_TYPE code) {
  switch (code) {
    case KV_S_SUCCESS: return "success";
    case KV_E_KEY_REMOVED: return "key removed";
    case KV_E_INVALID_PARAMETER: return "invalid parameter";
    case KV_E_COMM_ERROR: return "communication";
    case KV_E_INSUFFICIENT_BUFFER: return "buffer";
    case KV_E_NO_LIST: return "no list";
    case KV_E_DEVPIN_NOT_CHECK: return "developer PIN";
    case KV_E_USERPIN_NOT_CHECK: return "user PIN";
    case KV_E_RSA_FILE_FORMAT_ERROR: return "RSA file";
    case KV_E_DIR_NOT_FOUND: return "directory not found";
    case KV_E_ACCESS_DENIED: return "access denied";
    case KV_E_ALREADY_INITIALIZED: return "initialised";
    case KV_E_DF_SIZE: return "size";
    case KV_E_FILE_EXISTED: return "file exists";
    case KV_E_UNSUPPORTED: return "unsupported";
    case KV_E_FILE_NOT_FOUND: return "file not found";
    case KV_E_ALREADY_OPENED: return "opened";
    case KV_E_DIRECTORY_EXIST: return "directory exists";
    case KV_E_CODE_RANGE: return "code range";
    case KV_E_INVALID_POINTER: return "pointer";
    case KV_E_GENERAL_FILESYSTEM: return "file system";
    case KV_E_OFFSET_BEYOND: return "offset";
    case KV_E_FILE_TYPE_MISMATCH: return "file type";
    case KV_E_PIN_BLOCKED: return "blocked";
    case KV_E_INVALID_CONTEXT: return "context";
    case KV_E_SHARING_VIOLATION: return "sharing";
    case KV_E_INCORRECT_PIN: return "wrong PIN";
    case KV_E_ERROR_UNKNOWN: return "unknown";
    default: return (code & 0xFFFFFF00u) == KV_E_INCORRECT_PIN ? "wrong PIN" : "status word";
  }
}

/* There is no default label, so a compiler's warning about an unhandled enumerator can point at a
   control code this switch leaves out. Each listed code maps to the group 0, 1 or 2 it is listed
   under. */
static int Control(enum KV_CONTROL_TYPE code) {
  switch (code) {
    case KV_LED_UP: case KV_LED_DOWN: case KV_LED_WINK: return 0;
    case KV_GET_DEVICE_TYPE: case KV_GET_SERIAL_NUMBER: case KV_GET_DEVICE_USABLE_SPACE:
    case KV_GET_DEVICE_ATR: case KV_GET_CUSTOMER_NAME: case KV_GET_MANUFACTURE_DATE:
    case KV_GET_DF_AVAILABLE_SPACE: case KV_GET_EF_INFO: case KV_GET_COS_VERSION:
    case KV_GET_CURRENT_TIME: case KV_GET_CLOCK_STATUS: return 1;
    case KV_SET_DEVICE_ATR: case KV_SET_DEVICE_TYPE: case KV_SET_CUSTOMER_NAME:
    case KV_RESET_DEVICE: return 2;
  }
  /* This return is reached only for a value that is none of the enumerators, and it keeps the
     function from ending without a value. */
  return -1;
}

/* The exit status is 0 only when every layout, value and signature check in the return holds, and
   1 otherwise. */
int main(void) {
  KVContext context;
  KV_DIR_TYPE dir = KV_SUB_DIR;
  KV_FILE_TYPE file = FILE_TYPE_INTERNAL_EXE;
  KV_PIN_TYPE pin = KV_DEV_PIN;
  KV_TOKEN_TYPE token = KV_TOKEN_TYPE_EMPTY;
  KV_CONTROL_TYPE control = KV_GET_CLOCK_STATUS;
  KVHANDLE none = 0;
  /* KVOpen and KVClose both go into ContextCall slots, so each must take a lone KVContext pointer
     and return uint32_t. */
  ContextCall calls[2];
  /* Each pointer is declared with the exact signature an application expects; assigning the kit's
     function to it fails in C++ if the header declares another type. */
  uint32_t (*enumerate)(KVContext*, uint32_t*) = KVEnum;
  uint32_t (*create)(KVContext*, const char*, uint32_t, uint32_t) = KVCreateDir;
  uint32_t (*change)(KVContext*, const char*) = KVChangeDir;
  uint32_t (*erase)(KVContext*, const char*) = KVEraseDir;
  uint32_t (*createFile)(KVContext*, const char*, uint32_t, uint32_t) = KVCreateFile;
  uint32_t (*write)(KVContext*, const char*, uint32_t, const uint8_t*, uint32_t) = KVWriteFile;
  uint32_t (*execute)(KVContext*, const char*, const uint8_t*, uint32_t, uint8_t*, uint32_t,
                      uint32_t*) = KVExecute;
  uint32_t (*verify)(KVContext*, const uint8_t*, uint32_t, uint32_t) = KVVerifyPin;
  uint32_t (*changePin)(KVContext*, const uint8_t*, uint32_t, const uint8_t*, uint32_t, uint32_t,
                        uint32_t) = KVChangePin;
  uint32_t (*generate)(KVContext*, uint32_t, uint32_t, const char*, const char*, uint8_t*,
                       uint32_t*, uint8_t*, uint32_t*) = KVGenRsaKey;
  uint32_t (*controlCall)(KVContext*, uint32_t, const uint8_t*, uint32_t, uint8_t*, uint32_t,
                          uint32_t*) = KVControl;
  uint32_t (*format)(uint32_t, char*, uint32_t) = KVFormatErrorMessage;

  /* The context is zeroed whole before hLock is set, so no field is read uninitialised. */
  memset(&context, 0, sizeof context);
  context.hLock = none;
  calls[0] = KVOpen;
  calls[1] = KVClose;
  /* The size 56 and dwAtrLen's offset 52 pin the struct's layout: a reordered field or changed
     padding makes main return 1. calls[0] != calls[1] requires KVOpen and KVClose to be distinct
     functions. */
  return sizeof(KVContext) == 56 && offsetof(KVContext, dwAtrLen) == 52 &&
                 Describe(KV_E_INCORRECT_PIN + 3u)[0] == 'w' && Control(control) == 1 &&
                 dir == KV_SUB_DIR && file == FILE_TYPE_INTERNAL_EXE && pin == KV_DEV_PIN &&
                 token == KV_TOKEN_TYPE_EMPTY && KV520_VENDOR_ID == 0x4B56u &&
                 KV520_PRODUCT_ID == 0x0520u && KV520_NOTE_FILE_VERSION == 1u && calls[0] != calls[1] &&
                 enumerate != 0 && create != 0 && change != 0 && erase != 0 && createFile != 0 &&
                 write != 0 && execute != 0 && verify != 0 && changePin != 0 && generate != 0 &&
                 controlCall != 0 && format != 0
             ? 0
             : 1;
}
