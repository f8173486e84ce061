/*
 * KV520 device access library (libkv520_32): the public C interface.
 *
 * This is the one header an application includes to reach KV520 tokens, real ones (USB HID,
 * /dev/hidrawN) and emulated ones (kvtokend) alike. It compiles as C99 or later and as C++
 * (C++98 or later); link with -lkv520_32 (pkg-config kv520_32, or the CMake package
 * kv520_32, target KV520::kv520_32).
 *
 * Result codes
 *   Every function returns a 32-bit result code: KV_S_SUCCESS (0), one of the KV_E_ codes
 *   below, KV_E_INCORRECT_PIN plus the number of tries left, or a card status word that the
 *   library does not know, handed on raw as SW1 << 8 | SW2 (for example 0x00006D00). So not
 *   every failure has the high nibble F: test for success, not for a failure pattern.
 *   KVFormatErrorMessage turns any code into its text.
 *
 * The usual sequence
 *   KVEnum (twice: first for the count, then with an array), KVOpen, KVChangeDir,
 *   KVVerifyPin, then the directory, file, key and control calls, and KVClose.
 *
 * Contexts and slots
 *   Each process has one table of 128 device slots. KVEnum fills slots 0, 1, 2 ... with the
 *   tokens it finds (real tokens first, then emulated ones) and sets dwIndex of each
 *   reported KVContext; KVOpen opens a slot and fills the context; every other device call
 *   names its slot by the context's dwIndex (only its low byte counts) and answers
 *   KV_E_INVALID_CONTEXT when that byte is 128 or more, when the slot is not open, or when
 *   the context pointer is NULL. The caller allocates and owns the KVContext.
 *
 * Threads and processes
 *   The slot table is not locked. KVEnum, KVOpen and KVClose rewrite slots: run none of
 *   them concurrently with any other call on the same slots (KVEnum touches every slot it
 *   reports). The other device functions may run on several threads at once, also on one
 *   slot. Every exchange with a token takes the token's named lock, which serialises the
 *   exchanges of all threads of all processes on that token and is released when its
 *   holder dies. It is a lock on the token itself (a file lock on its device node, or on
 *   the lock kvtokend hands every connection of an emulated token), so every spelling of
 *   the token's path meets the same lock and no file name plays a part. A lock that the
 *   system refuses fails the call with KV_E_COMM_ERROR; the library then writes the
 *   reason to standard error after "kv520_32: ", once per KVOpen.
 *   KVFormatErrorMessage may be called from any thread at any time.
 *
 * Security state
 *   PIN verification belongs to the token and its current directory: selecting another
 *   directory (KVChangeDir, KVCreateDir, KVEraseDir, reset) forgets every verified PIN.
 *   Creating or erasing a directory, creating or writing a file and generating a key pair
 *   need the current directory's developer PIN verified; running a program needs its user
 *   PIN.
 *
 * Default PINs
 *   The root of a new token, and every directory KVCreateDir makes, carries the card
 *   type's default PINs with 15 tries each: user PIN "40961375" (8 bytes) and developer PIN
 *   "409613754096137540961375" (24 bytes), as ASCII characters without a terminating zero.
 *   A token written from an image (Tokenforge, Benchcore's download) carries the image's
 *   PINs instead. Change the defaults (KVChangePin) before a token leaves the developer.
 *
 * File IDs
 *   A file or directory ID is given as text, whose first four characters are read the way
 *   scanf's "%4X" reads them (leading blanks skipped, then up to four hexadecimal digits:
 *   "3F01" is 0x3F01, "12G4" is 0x0012, "xyz" is 0). 3F00 is the root; 0000, 3F00 and 3F01
 *   are reserved. Paths of directories are described at KVChangeDir.
 */
#ifndef KV520_32_H
#define KV520_32_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifndef KVAPI
#if defined(__GNUC__)
#define KVAPI __attribute__((visibility("default")))
#else
#define KVAPI
#endif
#endif

/* The token's USB identity: KVEnum takes a HID interface for a token when its vendor and
 * product ID are these and its feature report is 65 or 73 bytes long. */
#define KV520_VENDOR_ID 0x4B56u
#define KV520_PRODUCT_ID 0x0520u

/* A device handle: a 32-bit value of the library's own, never a pointer. 0 is "none". */
typedef uint32_t KVHANDLE;

/* The device context (56 bytes) the caller allocates and passes to every device call. */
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

/* The record's layout is fixed: 56 bytes of 32-bit fields and byte arrays. */
#if defined(__cplusplus) && __cplusplus >= 201103L
static_assert(sizeof(KVContext) == 56, "KVContext is a fixed 56-byte record");
#elif !defined(__cplusplus) && defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
_Static_assert(sizeof(KVContext) == 56, "KVContext is a fixed 56-byte record");
#else
typedef char KVContext_is_a_fixed_56_byte_record[sizeof(KVContext) == 56 ? 1 : -1];
#endif

/*
 * Result codes. The failures lie above the range of int, so they are unsigned 32-bit
 * constants of the type KV_ERROR_TYPE rather than enumerators. A named failure's low byte
 * is its index in the library's text table.
 */
typedef uint32_t KV_ERROR_TYPE;
#define KV_S_SUCCESS 0x00000000u
#define KV_E_KEY_REMOVED 0xF0000001u           /* KVOpen cannot open the device (token pulled) */
#define KV_E_INVALID_PARAMETER 0xF0000002u     /* an argument is refused; nothing was sent */
#define KV_E_COMM_ERROR 0xF0000003u            /* a report could not be sent or received in time */
#define KV_E_INSUFFICIENT_BUFFER 0xF0000004u   /* a caller's array or buffer is too small */
#define KV_E_NO_LIST 0xF0000005u               /* KVEnum cannot list the devices */
#define KV_E_DEVPIN_NOT_CHECK 0xF0000006u      /* the developer PIN is not verified */
#define KV_E_USERPIN_NOT_CHECK 0xF0000007u     /* the user PIN is not verified */
#define KV_E_RSA_FILE_FORMAT_ERROR 0xF0000008u /* a key file or the token's key answer is malformed */
#define KV_E_DIR_NOT_FOUND 0xF0000009u         /* a directory path of a shape KVChangeDir refuses */
#define KV_E_ACCESS_DENIED 0xF000000Au         /* access refused */
#define KV_E_ALREADY_INITIALIZED 0xF000000Bu   /* the token is already initialised */
#define KV_E_DF_SIZE 0xF000000Du               /* too little space, or a size above 0xFFFF */
#define KV_E_FILE_EXISTED 0xF000000Eu          /* a file has the ID, or the ID is reserved */
#define KV_E_UNSUPPORTED 0xF000000Fu           /* not supported, or no file system yet */
#define KV_E_FILE_NOT_FOUND 0xF0000010u        /* no such file or directory */
#define KV_E_ALREADY_OPENED 0xF0000011u        /* KVOpen on an open slot */
#define KV_E_DIRECTORY_EXIST 0xF0000012u       /* a directory has the ID */
#define KV_E_CODE_RANGE 0xF0000013u            /* the token program left its code range */
#define KV_E_INVALID_POINTER 0xF0000014u       /* the token program used a bad pointer */
#define KV_E_GENERAL_FILESYSTEM 0xF0000015u    /* the token's file system failed */
#define KV_E_OFFSET_BEYOND 0xF0000016u         /* a write past the end of the file */
#define KV_E_FILE_TYPE_MISMATCH 0xF0000017u    /* the file is of another type */
#define KV_E_PIN_BLOCKED 0xF0000018u           /* the PIN has no tries left */
#define KV_E_INVALID_CONTEXT 0xF0000019u       /* NULL context, slot index 128 or more, slot not open */
#define KV_E_SHARING_VIOLATION 0xF000001Au     /* the device is in use by another program */
#define KV_E_INCORRECT_PIN 0xF0000C00u         /* wrong PIN; plus the tries left (low byte) */
#define KV_E_ERROR_UNKNOWN 0xFFFFFFFFu         /* the device's input could not be read: it is gone */

/* Kinds of directory KVCreateDir makes. */
enum KV_DIR_TYPE { KV_ROOT_DIR = 0, KV_SUB_DIR = 1 };

/* File types; one byte on the wire, passed to the token unchecked. */
enum KV_FILE_TYPE {
  FILE_TYPE_EXE = 0,          /* an 8051 program, readable */
  FILE_TYPE_DATA = 1,         /* data */
  FILE_TYPE_RSA_PUBLIC = 2,   /* an RSA public key file */
  FILE_TYPE_RSA_PRIVATE = 3,  /* an RSA private key file */
  FILE_TYPE_INTERNAL_EXE = 4  /* an 8051 program that cannot be read or written */
};

/* PINs: the user PIN is 8 bytes, the developer PIN 24. */
enum KV_PIN_TYPE { KV_USER_PIN = 0, KV_DEV_PIN = 1 };

/* KVControl operation codes; their input and output are described at KVControl. */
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

/* Device type byte of the device information (KV_GET_DEVICE_TYPE). */
enum KV_TOKEN_TYPE { KV_TOKEN_TYPE_PKI = 1, KV_TOKEN_TYPE_DONGLE = 2, KV_TOKEN_TYPE_EMPTY = 4 };

#ifndef __cplusplus
typedef enum KV_DIR_TYPE KV_DIR_TYPE;
typedef enum KV_FILE_TYPE KV_FILE_TYPE;
typedef enum KV_PIN_TYPE KV_PIN_TYPE;
typedef enum KV_CONTROL_TYPE KV_CONTROL_TYPE;
typedef enum KV_TOKEN_TYPE KV_TOKEN_TYPE;
#endif

/*
 * The 14 functions. Every function that takes a context checks it first
 * (KV_E_INVALID_CONTEXT), then its arguments in the order given, and sends nothing when an
 * argument is refused. A failure of the token comes back as the code of its status word;
 * a token that does not answer in time gives KV_E_COMM_ERROR, and the context's next call
 * first agrees a new channel key with the token, so that the late answer, enciphered under
 * the old one, is never taken for its own: a call never succeeds with another call's
 * answer. A device that is gone as a call starts gives KV_E_ERROR_UNKNOWN.
 * A pointer documented as required gives KV_E_INVALID_PARAMETER when it is NULL, unless
 * said otherwise.
 */

/*
 * KVEnum: finds the tokens and fills the slots 0 to n-1 with them.
 *   contexts  an array of *count records, or NULL to ask for the number of tokens.
 *   count     required. In: the number of records in `contexts`. Out: the number n of
 *             tokens found, also when the array is too small.
 * Returns KV_S_SUCCESS with the records 0 to n-1 zeroed and their dwIndex set to 0 ... n-1;
 * KV_S_SUCCESS with *count 0 when there is no token (the records are left alone);
 * KV_E_INSUFFICIENT_BUFFER with *count = n when `contexts` is NULL or *count was below n,
 * so a caller asks with NULL first, then passes an array of n records; KV_E_NO_LIST when
 * the devices cannot be listed; KV_E_INVALID_PARAMETER when `count` is NULL.
 * At most 128 HID interfaces are examined; interfaces this user may not open are skipped.
 * A new scan rewrites every slot it reports (an open one is closed) and leaves the others.
 */
KVAPI uint32_t KVEnum(KVContext* contexts, uint32_t* count);

/*
 * KVOpen: opens the slot named by context->dwIndex, agrees the enciphered channel and
 * reads the token's information into the context.
 *   context   required; dwIndex as KVEnum set it, hLock 0. (With hLock not 0 nothing is
 *             opened: the slot keeps the device it holds.)
 * On success dwVersion, hLock, dwReserved (0), dwCustomer (0 when it cannot be read), bAtr,
 * bID and dwAtrLen (16) are filled. Returns KV_E_INVALID_CONTEXT for a slot index of 128 or
 * more, KV_E_ALREADY_OPENED for an open slot (which stays as it was), KV_E_KEY_REMOVED when
 * the device cannot be opened (the token is gone; the slot stays closed), KV_E_COMM_ERROR
 * when the device is there but does not answer its opening within the report time limit
 * (an emulated token whose kvtokend is stopped; the slot stays closed, try again later).
 * A failure of the key exchange or of the information read leaves the slot open: call
 * KVClose before opening it again (a call on it meanwhile first agrees a channel key).
 */
KVAPI uint32_t KVOpen(KVContext* context);

/*
 * KVClose: closes the slot's device and lock and sets context->hLock to 0; the slot keeps
 * its path, so KVOpen can open it again without a new KVEnum. Sends nothing.
 *   context   required, of an open slot (else KV_E_INVALID_CONTEXT, also when closed twice).
 */
KVAPI uint32_t KVClose(KVContext* context);

/*
 * KVCreateDir: creates a directory in the current directory, which then becomes current.
 *   fileId    KV_SUB_DIR: required, the new directory's ID text. KV_ROOT_DIR: NULL, "" or
 *             "\\"; the root is 3F00.
 *   size      KV_SUB_DIR: the directory's size in bytes, its 102-byte header included (only
 *             the low 24 bits are sent). KV_ROOT_DIR: must be 0 (the root takes the token).
 *   dirType   KV_ROOT_DIR (only on a token without a file system) or KV_SUB_DIR.
 * Returns KV_E_INVALID_PARAMETER for any other dirType or a refused fileId or size;
 * the token answers KV_E_DEVPIN_NOT_CHECK, KV_E_DIRECTORY_EXIST, KV_E_FILE_EXISTED,
 * KV_E_DF_SIZE (not enough space) or KV_E_UNSUPPORTED (deeper than two levels below the
 * root).
 */
KVAPI uint32_t KVCreateDir(KVContext* context, const char* fileId, uint32_t size, uint32_t dirType);

/*
 * KVChangeDir: selects a directory, one select command per path component.
 *   path      required, shorter than 128 characters (else KV_E_INVALID_PARAMETER):
 *             "\\"                          the root;
 *             ".."                          the parent of the current directory (the whole
 *                                           path only);
 *             "\\XXXX", "\\XXXX\\YYYY"        absolute, each optionally closed by one more
 *                                           backslash; any other absolute shape selects the
 *                                           root and returns KV_E_DIR_NOT_FOUND;
 *             "XXXX", "XXXX\\YYYY\\..."       relative to the current directory, any depth.
 * A failing component ends the walk with its code (KV_E_FILE_NOT_FOUND, ...), leaving the
 * directories selected so far selected. Every selection forgets the verified PINs.
 */
KVAPI uint32_t KVChangeDir(KVContext* context, const char* path);

/*
 * KVEraseDir: erases the current directory with everything in it. Erasing a
 * sub-directory selects its parent; erasing the root leaves the token without a file
 * system until KVCreateDir(KV_ROOT_DIR) makes a new one.
 *   subDir    must be NULL or "" (else KV_E_INVALID_PARAMETER): only the current
 *             directory can be erased.
 * Needs the current directory's developer PIN (KV_E_DEVPIN_NOT_CHECK).
 */
KVAPI uint32_t KVEraseDir(KVContext* context, const char* subDir);

/*
 * KVCreateFile: creates a file in the current directory.
 *   fileId    required, the new file's ID text.
 *   size      the file's size in bytes, at most 0xFFFF (else KV_E_DF_SIZE, checked first).
 *   fileType  a KV_FILE_TYPE; its low byte is sent and judged by the token
 *             (KV_E_INVALID_PARAMETER for a type it does not know).
 * The token answers KV_E_DEVPIN_NOT_CHECK, KV_E_FILE_EXISTED, KV_E_DIRECTORY_EXIST or
 * KV_E_DF_SIZE (not enough space in the directory).
 */
KVAPI uint32_t KVCreateFile(KVContext* context, const char* fileId, uint32_t size, uint32_t fileType);

/*
 * KVWriteFile: writes `length` bytes at `offset` into a file of the current directory, in
 * chunks of at most 1020 bytes.
 *   fileId    required, the file's ID text.
 *   data      required unless `length` is 0. A length of 0 succeeds and sends nothing.
 *   offset, length   offset + length must not pass 0xFFFF (else KV_E_INVALID_PARAMETER).
 * The first failing chunk ends the write with its code (KV_E_OFFSET_BEYOND past the end of
 * the file, KV_E_FILE_NOT_FOUND, KV_E_DEVPIN_NOT_CHECK, ...); the chunks before it stay
 * written.
 */
KVAPI uint32_t KVWriteFile(KVContext* context, const char* fileId, uint32_t offset,
                           const uint8_t* data, uint32_t length);

/*
 * KVExecute: runs a program file of the current directory with an input and returns its
 * answer.
 *   fileId          required, the program's ID text.
 *   input           at most 1024 bytes; may be NULL when inputLength is 0.
 *   output          the answer's buffer, outputCapacity bytes; may be NULL when the program
 *                   answers nothing. 1022 bytes hold any answer.
 *   returnedLength  may be NULL; else receives the answer's length on success.
 * Returns KV_E_INSUFFICIENT_BUFFER when the answer is longer than outputCapacity (nothing is
 * copied, *returnedLength is left alone; the program has run), KV_E_INVALID_PARAMETER when
 * the program answered and `output` is NULL (after the run). Needs the current directory's
 * user PIN (KV_E_USERPIN_NOT_CHECK); KV_E_FILE_TYPE_MISMATCH for a file that is no program.
 * The emulated token answers 0x000064F0 when the program does not end within its
 * instruction budget and 0x000064F1 when its answer is too long.
 */
KVAPI uint32_t KVExecute(KVContext* context, const char* fileId, const uint8_t* input,
                         uint32_t inputLength, uint8_t* output, uint32_t outputCapacity,
                         uint32_t* returnedLength);

/*
 * KVVerifyPin: presents a PIN of the current directory.
 *   pin        required, exactly pinLength bytes, not zero-terminated.
 *   pinLength  8 for KV_USER_PIN, 24 for KV_DEV_PIN (else KV_E_INVALID_PARAMETER).
 *   pinType    KV_USER_PIN or KV_DEV_PIN (else KV_E_INVALID_PARAMETER).
 * A right PIN is marked verified until the current directory changes and refills its tries.
 * A wrong one answers KV_E_INCORRECT_PIN + the tries left (test with
 * (code & 0xFFFFFF00u) == KV_E_INCORRECT_PIN); a PIN without tries answers
 * KV_E_PIN_BLOCKED.
 */
KVAPI uint32_t KVVerifyPin(KVContext* context, const uint8_t* pin, uint32_t pinLength,
                           uint32_t pinType);

/*
 * KVChangePin: replaces a PIN of the current directory and sets its number of tries. The
 * old PIN proves the change; the new PIN is verified afterwards.
 *   oldPin, newPin        required, each exactly 8 (KV_USER_PIN) or 24 (KV_DEV_PIN) bytes.
 *   oldLength, newLength  8 or 24 as the type says (else KV_E_INVALID_PARAMETER).
 *   tryCount              its low byte is the new number of tries; 0 means 255.
 * Wrong old PIN: KV_E_INCORRECT_PIN + the tries left, or KV_E_PIN_BLOCKED.
 */
KVAPI uint32_t KVChangePin(KVContext* context, const uint8_t* oldPin, uint32_t oldLength,
                           const uint8_t* newPin, uint32_t newLength, uint32_t pinType,
                           uint32_t tryCount);

/*
 * KVGenRsaKey: the token generates an RSA key pair into a public-key and a private-key
 * file of the current directory (made, or reused when they exist with the right type and
 * room) and answers both key files.
 *   bits            512, 1024 or 2048 (its low 16 bits are read).
 *   publicExponent  odd and at least 3, for example 65537 (the token refuses others with
 *                   KV_E_INVALID_PARAMETER).
 *   publicFileId, privateFileId   required, two different ID texts.
 *   publicKey, privateKey         the key files' buffers; when either is NULL the pair is
 *                                 made on the token, nothing is copied and both lengths
 *                                 keep their values.
 *   publicLength, privateLength   required, in-out: the buffers' capacities in, the key
 *                                 files' sizes out.
 * Sizes needed:   512 bits:  76 (public) and 180 (private) bytes;
 *                 1024 bits: 140 and 340;   2048 bits: 268 and 660.
 * The capacities are checked first: when *publicLength is too small it is set to the size
 * needed and the result is KV_E_INSUFFICIENT_BUFFER; else the same for *privateLength (for a
 * size other than the three, the 2048-bit sizes are asked). Then an unknown size gives
 * KV_E_INVALID_PARAMETER. Needs the developer PIN; KV_E_RSA_FILE_FORMAT_ERROR when the
 * token's answer is too short for the two files.
 */
KVAPI uint32_t KVGenRsaKey(KVContext* context, uint32_t bits, uint32_t publicExponent,
                           const char* publicFileId, const char* privateFileId,
                           uint8_t* publicKey, uint32_t* publicLength, uint8_t* privateKey,
                           uint32_t* privateLength);

/*
 * KVControl: the token's housekeeping operations, one code each.
 *   input, inputLength      the code's input; a NULL input counts as one of length 0.
 *   output, outputCapacity  the code's output buffer; a NULL output counts as capacity 0.
 *   returnedLength          may be NULL; else receives the output's length, written only by
 *                           the codes that give output and only on success.
 * A too-small input or output is KV_E_INVALID_PARAMETER (never KV_E_INSUFFICIENT_BUFFER).
 * "after": the capacity is checked once the token has answered (one exchange is spent and
 * the answer dropped); "before": nothing is sent. Multi-byte values are little-endian.
 *
 *   code                        input            output (capacity)
 *   KV_LED_UP, KV_LED_DOWN      -                -
 *   KV_LED_WINK                 4 bytes: 32-bit  -
 *                               value; its low
 *                               byte is the blink
 *                               parameter
 *   KV_GET_DEVICE_TYPE          -                1 byte, a KV_TOKEN_TYPE (1, after)
 *   KV_GET_SERIAL_NUMBER        -                8 bytes, the hardware serial (8, after)
 *   KV_GET_DEVICE_USABLE_SPACE  -                32-bit usable space in bytes (4, after)
 *   KV_GET_DEVICE_ATR           -                16 bytes, the ATR (16, before)
 *   KV_GET_CUSTOMER_NAME        -                32-bit customer number (4, after)
 *   KV_GET_MANUFACTURE_DATE     -                6 bytes: year, month, day, hour, minute,
 *                                                second, one byte each (6, before)
 *   KV_GET_DF_AVAILABLE_SPACE   -                32-bit free bytes of the current directory
 *                                                (4, before)
 *   KV_GET_EF_INFO              the file's ID    5 bytes: ID low, ID high, size low, size
 *                               text, at least 4 high, file type (5, before)
 *                               characters
 *   KV_GET_COS_VERSION          -                16-bit card-OS version major << 8 | minor
 *                                                (2, after)
 *   KV_GET_CURRENT_TIME         -                36 bytes: nine 32-bit values, the first
 *                                                six second, minute, hour, day of month,
 *                                                month from 0, year from 1900 (36, after);
 *                                                KV_E_UNSUPPORTED without a clock
 *   KV_GET_CLOCK_STATUS         -                1 byte: 1 when the token has a clock, else
 *                                                0; succeeds either way (1, before)
 *   KV_SET_DEVICE_ATR           the new ATR,     - ; first presents the developer PIN of
 *                               1 to 16 bytes      $XDG_CONFIG_HOME/kv520/kv520_32.ini
 *                                                  ([KVControl] DeveloperPin; without it
 *                                                  the default developer PIN); an unusable
 *                                                  setting is KV_E_INVALID_PARAMETER
 *   KV_SET_DEVICE_TYPE          1 byte, the type -
 *   KV_SET_CUSTOMER_NAME        the seed, 1 to   - ; the token derives its customer number
 *                               256 bytes          from the seed
 *   KV_RESET_DEVICE             -                - ; selects the root, forgets the verified
 *                                                  PINs, turns the LED off
 * Any other code is KV_E_INVALID_PARAMETER. The codes that send a command return its
 * failure unchanged.
 */
KVAPI uint32_t KVControl(KVContext* context, uint32_t code, const uint8_t* input,
                         uint32_t inputLength, uint8_t* output, uint32_t outputCapacity,
                         uint32_t* returnedLength);

/*
 * KVFormatErrorMessage: writes the text of `code` (GBK-encoded Chinese) with its
 * terminating zero into `buffer`. Needs no context and no token.
 *   buffer    required (NULL gives KV_E_INSUFFICIENT_BUFFER).
 *   length    the buffer's size in bytes; 128 bytes hold every text.
 * Returns KV_E_INSUFFICIENT_BUFFER, leaving the buffer untouched, when the text and its zero
 * do not fit. KV_E_INCORRECT_PIN + n gives the wrong-PIN text with the number n; a raw
 * status word or another unknown code gives the text for an unknown error.
 */
KVAPI uint32_t KVFormatErrorMessage(uint32_t code, char* buffer, uint32_t length);

#ifdef __cplusplus
}
#endif

#endif /* KV520_32_H */
