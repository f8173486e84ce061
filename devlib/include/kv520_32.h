/*
 * KV520 device access library: the public C interface.
 *
 * This is the one header an application includes to reach KV520 tokens. Every function
 * returns a 32-bit result code (KV_ERROR_TYPE, or a raw card status word SW1 << 8 | SW2
 * when the library does not know it); KVFormatErrorMessage turns a code into its text,
 * GBK-encoded.
 */
#ifndef KV520_32_H
#define KV520_32_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifndef KVAPI
#define KVAPI __attribute__((visibility("default")))
#endif

/* The token's USB identity: KVEnum takes a HID interface for a token when its vendor and
 * product ID are these and its feature report is 65 or 73 bytes long. */
#define KV520_VENDOR_ID 0x4B56u
#define KV520_PRODUCT_ID 0x0520u

/* A device handle: a 32-bit value of the library's own, never a pointer. 0 is "none". */
typedef uint32_t KVHANDLE;

/* The device context the caller allocates and passes to every device call. */
typedef struct KVContext {
  uint32_t dwIndex;       /* slot index; only the low byte counts and it must be below 128 */
  uint32_t dwVersion;     /* card-OS version: major << 8 | minor */
  KVHANDLE hLock;         /* device handle of the open slot; 0 before KVOpen and after KVClose */
  uint32_t dwReserved[3]; /* zeroed by KVOpen */
  uint32_t dwCustomer;    /* customer number; 0 when it cannot be read */
  uint8_t bAtr[16];       /* answer-to-reset */
  uint8_t bID[8];         /* hardware serial number */
  uint32_t dwAtrLen;      /* valid bytes in bAtr: 16 after a successful open */
} KVContext;

#ifdef __cplusplus
static_assert(sizeof(KVContext) == 56, "KVContext is a fixed 56-byte record");
#else
_Static_assert(sizeof(KVContext) == 56, "KVContext is a fixed 56-byte record");
#endif

/* Result codes. A failure's low byte is its index in the text table. */
#ifdef __cplusplus
enum KV_ERROR_TYPE : uint32_t {
#else
enum KV_ERROR_TYPE {
#endif
  KV_S_SUCCESS = 0x00000000u,
  KV_E_KEY_REMOVED = 0xF0000001u,
  KV_E_INVALID_PARAMETER = 0xF0000002u,
  KV_E_COMM_ERROR = 0xF0000003u,
  KV_E_INSUFFICIENT_BUFFER = 0xF0000004u,
  KV_E_NO_LIST = 0xF0000005u,
  KV_E_DEVPIN_NOT_CHECK = 0xF0000006u,
  KV_E_USERPIN_NOT_CHECK = 0xF0000007u,
  KV_E_RSA_FILE_FORMAT_ERROR = 0xF0000008u,
  KV_E_DIR_NOT_FOUND = 0xF0000009u,
  KV_E_ACCESS_DENIED = 0xF000000Au,
  KV_E_ALREADY_INITIALIZED = 0xF000000Bu,
  KV_E_DF_SIZE = 0xF000000Du,
  KV_E_FILE_EXISTED = 0xF000000Eu,
  KV_E_UNSUPPORTED = 0xF000000Fu,
  KV_E_FILE_NOT_FOUND = 0xF0000010u,
  KV_E_ALREADY_OPENED = 0xF0000011u,
  KV_E_DIRECTORY_EXIST = 0xF0000012u,
  KV_E_CODE_RANGE = 0xF0000013u,
  KV_E_INVALID_POINTER = 0xF0000014u,
  KV_E_GENERAL_FILESYSTEM = 0xF0000015u,
  KV_E_OFFSET_BEYOND = 0xF0000016u,
  KV_E_FILE_TYPE_MISMATCH = 0xF0000017u,
  KV_E_PIN_BLOCKED = 0xF0000018u,
  KV_E_INVALID_CONTEXT = 0xF0000019u,
  KV_E_SHARING_VIOLATION = 0xF000001Au,
  KV_E_INCORRECT_PIN = 0xF0000C00u, /* plus the number of tries left */
  KV_E_ERROR_UNKNOWN = 0xFFFFFFFFu
};
#ifndef __cplusplus
typedef enum KV_ERROR_TYPE KV_ERROR_TYPE;
#endif

/* Kinds of directory KVCreateDir makes. */
enum KV_DIR_TYPE { KV_ROOT_DIR = 0, KV_SUB_DIR = 1 };

/* File types; one byte on the wire, passed to the token unchecked. */
enum KV_FILE_TYPE {
  FILE_TYPE_EXE = 0,
  FILE_TYPE_DATA = 1,
  FILE_TYPE_RSA_PUBLIC = 2,
  FILE_TYPE_RSA_PRIVATE = 3,
  FILE_TYPE_INTERNAL_EXE = 4
};

/* PINs: the user PIN is 8 bytes, the developer PIN 24. */
enum KV_PIN_TYPE { KV_USER_PIN = 0, KV_DEV_PIN = 1 };

/* KVControl operation codes. */
enum KV_CONTROL_TYPE {
  KV_LED_UP = 1,
  KV_LED_DOWN = 2,
  KV_LED_WINK = 3,
  KV_GET_DEVICE_TYPE = 0x11,
  KV_GET_SERIAL_NUMBER = 0x12,
  KV_GET_DEVICE_USABLE_SPACE = 0x13,
  KV_GET_DEVICE_ATR = 0x14,
  KV_GET_CUSTOMER_NAME = 0x15,
  KV_GET_MANUFACTURE_DATE = 0x16,
  KV_GET_DF_AVAILABLE_SPACE = 0x17,
  KV_GET_EF_INFO = 0x18,
  KV_GET_COS_VERSION = 0x19,
  KV_GET_CURRENT_TIME = 0x20,
  KV_SET_DEVICE_ATR = 0x21,
  KV_SET_DEVICE_TYPE = 0x22,
  KV_SET_CUSTOMER_NAME = 0x24,
  KV_RESET_DEVICE = 0x31,
  KV_GET_CLOCK_STATUS = 0x32
};

/* Device type byte of the device information. */
enum KV_TOKEN_TYPE { KV_TOKEN_TYPE_PKI = 1, KV_TOKEN_TYPE_DONGLE = 2, KV_TOKEN_TYPE_EMPTY = 4 };

#ifndef __cplusplus
typedef enum KV_DIR_TYPE KV_DIR_TYPE;
typedef enum KV_FILE_TYPE KV_FILE_TYPE;
typedef enum KV_PIN_TYPE KV_PIN_TYPE;
typedef enum KV_CONTROL_TYPE KV_CONTROL_TYPE;
typedef enum KV_TOKEN_TYPE KV_TOKEN_TYPE;
#endif

/*
 * The 14 functions. Each returns a KV_ERROR_TYPE code or a raw status word. Every function
 * that takes a context checks it first (KV_E_INVALID_CONTEXT), then its arguments, and
 * sends nothing when an argument is refused: among others a KVChangeDir path of 128
 * characters or more, a KVWriteFile whose offset plus length passes 0xFFFF and a
 * KVExecute input of more than 1024 bytes are KV_E_INVALID_PARAMETER.
 */
KVAPI uint32_t KVEnum(KVContext* contexts, uint32_t* count);
KVAPI uint32_t KVOpen(KVContext* context);
KVAPI uint32_t KVClose(KVContext* context);
KVAPI uint32_t KVCreateDir(KVContext* context, const char* fileId, uint32_t size, uint32_t dirType);
KVAPI uint32_t KVChangeDir(KVContext* context, const char* path);
KVAPI uint32_t KVEraseDir(KVContext* context, const char* subDir);
KVAPI uint32_t KVCreateFile(KVContext* context, const char* fileId, uint32_t size, uint32_t fileType);
KVAPI uint32_t KVWriteFile(KVContext* context, const char* fileId, uint32_t offset,
                           const uint8_t* data, uint32_t length);
KVAPI uint32_t KVExecute(KVContext* context, const char* fileId, const uint8_t* input,
                         uint32_t inputLength, uint8_t* output, uint32_t outputCapacity,
                         uint32_t* returnedLength);
KVAPI uint32_t KVVerifyPin(KVContext* context, const uint8_t* pin, uint32_t pinLength,
                           uint32_t pinType);
KVAPI uint32_t KVChangePin(KVContext* context, const uint8_t* oldPin, uint32_t oldLength,
                           const uint8_t* newPin, uint32_t newLength, uint32_t pinType,
                           uint32_t tryCount);
KVAPI uint32_t KVGenRsaKey(KVContext* context, uint32_t bits, uint32_t publicExponent,
                           const char* publicFileId, const char* privateFileId,
                           uint8_t* publicKey, uint32_t* publicLength, uint8_t* privateKey,
                           uint32_t* privateLength);
KVAPI uint32_t KVControl(KVContext* context, uint32_t code, const uint8_t* input,
                         uint32_t inputLength, uint8_t* output, uint32_t outputCapacity,
                         uint32_t* returnedLength);

/*
 * Writes the GBK text of `code`, with its terminating zero, into `buffer` of `length`
 * bytes. Returns KV_E_INSUFFICIENT_BUFFER (and leaves the buffer untouched) when the
 * text and its zero do not fit, or when `buffer` is NULL. 128 bytes hold every text.
 */
KVAPI uint32_t KVFormatErrorMessage(uint32_t code, char* buffer, uint32_t length);

#ifdef __cplusplus
}
#endif

#endif /* KV520_32_H */
