/* KV520 token-side SDK for SDCC (mcs51): types, the input block and the card-OS calls of
 * a token program. One header serves the small, medium and large memory models; the kit
 * ships the library built for each (small_mode.lib, compact_mode.lib from the medium
 * model, large_mode.lib).
 *
 * Multi-byte values that the card OS reads or writes in 8051 memory are big-endian (the
 * most significant byte at the lowest address), while SDCC keeps its own integers
 * little-endian: such fields are byte arrays here, read and written with KV_GET_WORD and
 * KV_SET_WORD. Arguments of the calls are ordinary C values; the library converts them.
 *
 * Every call but _exit, the float calls and the comparisons returns its status: KV_OK (0)
 * or a KV_E_ code. Buffers may lie in any memory (__data, __idata, __pdata, __xdata,
 * __code to read from); a buffer that reaches the last byte of its space (0xFF in
 * internal memory, 0xFFFF otherwise) or a write into __code memory is refused with
 * KV_E_INVALID_ADDRESS.
 *
 * Do not give __xdata variables initial values: the start-up code copies them with
 * MOVX @R0 and P2, which the token does not honour. Assign them in main instead.
 */
#ifndef KV520_H
#define KV520_H

typedef unsigned char BYTE;
typedef unsigned int WORD;
typedef unsigned long DWORD;

/* The call wrappers read their arguments in internal memory whatever the memory model:
 * every argument after the first (which travels in registers) is declared with KV_PARM,
 * so that SDCC keeps it in the data segment in the medium and large models too. The small
 * model keeps arguments there anyway, and overlays them only when they are not qualified. */
#ifdef __SDCC_MODEL_SMALL
#define KV_PARM
#else
#define KV_PARM __data
#endif

/* ---- Input block: filled before the program starts ---- */
/* bInLen: the input length as the card OS stores it, big-endian; wInLen (also
 * KV_INPUT_LENGTH()) reads it as a WORD; pbInBuff: the input bytes. */
__xdata __at(0x0800) BYTE bInLen[2];
__xdata __at(0x0802) BYTE pbInBuff[256];
#define wInLen KV_GET_WORD(bInLen)
#define KV_INPUT_LENGTH() wInLen

/* Big-endian 16-bit fields in memory. */
#define KV_GET_WORD(p) ((WORD)(((WORD)(p)[0] << 8) | (p)[1]))
#define KV_SET_WORD(p, v) \
  do {                    \
    (p)[0] = (BYTE)((WORD)(v) >> 8); \
    (p)[1] = (BYTE)(v);   \
  } while (0)

/* ---- Statuses ---- */
#define KV_OK 0
#define KV_E_UNKNOWN 1
#define KV_E_INVALID_PARAMETER 2
#define KV_E_INVALID_ADDRESS 3
#define KV_E_INVALID_LENGTH 4
#define KV_E_FILE_NOT_FOUND 5
#define KV_E_ACCESS_DENIED 6
#define KV_E_TOO_MANY_OPEN_FILES 7
#define KV_E_INVALID_HANDLE 8
#define KV_E_OUT_OF_RANGE 9
#define KV_E_TYPE_MISMATCH 10
#define KV_E_SIZE_MISMATCH 11
#define KV_E_NO_SPACE 12
#define KV_E_EXISTS 13
#define KV_E_BAD_KEY_FILE 14
#define KV_E_KEY_LENGTH 15
#define KV_E_WRONG_FILE_TYPE 16
#define KV_E_RSA_CRYPT 17
#define KV_E_RSA_SIGN 18
#define KV_E_SHA1 19
#define KV_E_MD5 20
#define KV_E_MEMORY_RANGE 21

/* ---- Files ---- */
#define FILE_TYPE_EXE 0          /* written, not read, by programs */
#define FILE_TYPE_DATA 1
#define FILE_TYPE_RSA_PUBLIC 2
#define FILE_TYPE_RSA_PRIVATE 3  /* written, not read, by programs */
#define FILE_TYPE_INTERNAL_EXE 4 /* neither read nor written */

/* Modes of _create. */
#define KV_CREATE_OR_OPEN 0  /* open when the file exists with this type and size, else create */
#define KV_CREATE_NEW 1      /* create; KV_E_EXISTS when the ID is taken */
#define KV_OPEN_EXISTING 2   /* open when the file exists with this type and size */

/* A handle names one of the three slots of the open-file table. */
#define KV_NO_HANDLE 0xFF

/* The record of _get_file_info: the ID goes in, type and size (its low 16 bits) come out. */
typedef struct {
  BYTE bFileId[2];  /* big-endian */
  BYTE bFileType;
  BYTE bFileSize[2]; /* big-endian */
} KV_FILE_INFO;

/* ---- Program control and data exchange ---- */
/* Ends the program: the card is kept and the caller gets the response. Never returns. */
void _exit(void);
/* Asks the caller for `length` (0-255) bytes of input into `buffer`. */
BYTE _get_input(void *buffer, WORD KV_PARM length);
/* Hands `length` bytes at `buffer` to the caller as the program's response. */
BYTE _set_response(WORD length, const void * KV_PARM buffer);

/* ---- File calls: files of the program's own folder ---- */
/* Creates or opens a file by mode (KV_CREATE_...); its handle goes to *handle. */
BYTE _create(WORD fileId, WORD KV_PARM size, BYTE KV_PARM fileType, BYTE KV_PARM mode, BYTE * KV_PARM handle);
/* Opens an existing file of any type and size. */
BYTE _open(WORD fileId, BYTE * KV_PARM handle);
BYTE _close(BYTE handle);
/* Read or write `length` bytes at `offset` of an open file. */
BYTE _read(BYTE handle, WORD KV_PARM offset, BYTE KV_PARM length, void * KV_PARM buffer);
BYTE _write(BYTE handle, WORD KV_PARM offset, BYTE KV_PARM length, const void * KV_PARM buffer);
/* Type and size of the file info->bFileId. */
BYTE _get_file_info(KV_FILE_INFO *info);

/* ---- Cryptography ---- */
/* DES and two-key triple DES in ECB mode, in place: `length` (8-248, a multiple of 8)
 * bytes at `data` with the 16 key bytes at `key` (single DES uses the first 8; triple
 * DES encrypts with bytes 0-7, decrypts with 8-15, encrypts with 0-7). */
BYTE _des_encrypt(const void *key, BYTE KV_PARM length, void * KV_PARM data);
BYTE _des_decrypt(const void *key, BYTE KV_PARM length, void * KV_PARM data);
BYTE _tdes_encrypt(const void *key, BYTE KV_PARM length, void * KV_PARM data);
BYTE _tdes_decrypt(const void *key, BYTE KV_PARM length, void * KV_PARM data);

/* SHA-1 and MD5 over data given in pieces of up to 255 bytes. The contexts live in the
 * program's memory; the card OS keeps their words little-endian. _sha1_final writes 20
 * bytes and keeps them as the digest that _rsa_verify checks against; _md5_final writes
 * 16. Neither final changes the context. */
typedef struct {
  BYTE b[92];
} KV_SHA1_CTX;
typedef struct {
  BYTE b[88];
} KV_MD5_CTX;
BYTE _sha1_init(KV_SHA1_CTX *context);
BYTE _sha1_update(KV_SHA1_CTX *context, const void * KV_PARM data, BYTE KV_PARM length);
BYTE _sha1_final(KV_SHA1_CTX *context, BYTE * KV_PARM digest);
BYTE _md5_init(KV_MD5_CTX *context);
BYTE _md5_update(KV_MD5_CTX *context, const void * KV_PARM data, BYTE KV_PARM length);
BYTE _md5_final(KV_MD5_CTX *context, BYTE * KV_PARM digest);

/* RSA with the key files of the program's folder. The mode is a key size or'ed with a
 * padding (and, for _rsa_sign, KV_RSA_HASH). The `length` bytes at `data` are replaced
 * by the result: k bytes (the key length) for encryption and signatures; for PKCS#1
 * decryption the message length m, then the m bytes; for raw decryption k bytes.
 * _rsa_sign signs a 20-byte digest (or, with KV_RSA_HASH, the SHA-1 of the data, whose
 * digest is also placed at the start of `data`); _rsa_verify checks a k-byte signature
 * against the digest of the last _rsa_sign or _sha1_final. */
#define KV_RSA_512 0x10
#define KV_RSA_1024 0x00
#define KV_RSA_2048 0x20
#define KV_RSA_RAW 0x00
#define KV_RSA_PKCS1 0x02
#define KV_RSA_HASH 0x01
BYTE _rsa_public_encrypt(BYTE mode, WORD KV_PARM keyFileId, WORD KV_PARM length, void * KV_PARM data);
BYTE _rsa_private_decrypt(BYTE mode, WORD KV_PARM keyFileId, WORD KV_PARM length, void * KV_PARM data);
BYTE _rsa_sign(BYTE mode, WORD KV_PARM keyFileId, WORD KV_PARM length, void * KV_PARM data);
BYTE _rsa_verify(BYTE mode, WORD KV_PARM keyFileId, WORD KV_PARM length, const void * KV_PARM data);
/* A new key pair of 512, 1024 or 2048 bits into a public- and a private-key file of the
 * program's folder (created when missing). */
BYTE _rsa_gen_key(WORD publicKeyFileId, WORD KV_PARM privateKeyFileId, WORD KV_PARM bits);

/* `count` random bytes from the card's cryptographic generator. */
BYTE _rand(void *buffer, BYTE KV_PARM count);

/* ---- Floating point ----
 * SDCC's own float arithmetic passes an operand on the stack, which this 8051 keeps
 * outside internal memory, so token programs compute with these calls instead.
 *
 * Floats go by value and come back as SDCC floats. Doubles, which SDCC does not have, are
 * 8-byte IEEE 754 values kept big-endian in memory (KV_DOUBLE); the double calls take
 * pointers and return a status. KV_FLOAT and KV_LONG are a float and a signed 32-bit
 * value kept big-endian in memory, as the conversions write them. */
typedef struct {
  BYTE b[8];
} KV_DOUBLE;
typedef struct {
  BYTE b[4];
} KV_FLOAT;
typedef struct {
  BYTE b[4];
} KV_LONG;
#define KV_GET_LONG(p) \
  ((long)(((unsigned long)(p)[0] << 24) | ((unsigned long)(p)[1] << 16) | ((unsigned long)(p)[2] << 8) | (p)[3]))

/* Results of _dcmp and _fcmp: the first operand is greater, smaller, or equal to the
 * second (or a NaN is involved). _dcmp answers KV_E_INVALID_ADDRESS when it cannot read
 * an operand. */
#define KV_GREATER 0x01
#define KV_LESS 0xFF
#define KV_EQUAL 0x00

/* *result = a + b, a - b, a x b, a / b, atan2(a, b), fmod(a, b), a to the power b. */
BYTE _dadd(KV_DOUBLE *result, const KV_DOUBLE * KV_PARM a, const KV_DOUBLE * KV_PARM b);
BYTE _dsub(KV_DOUBLE *result, const KV_DOUBLE * KV_PARM a, const KV_DOUBLE * KV_PARM b);
BYTE _dmul(KV_DOUBLE *result, const KV_DOUBLE * KV_PARM a, const KV_DOUBLE * KV_PARM b);
BYTE _ddiv(KV_DOUBLE *result, const KV_DOUBLE * KV_PARM a, const KV_DOUBLE * KV_PARM b);
BYTE _datan2(KV_DOUBLE *result, const KV_DOUBLE * KV_PARM a, const KV_DOUBLE * KV_PARM b);
BYTE _dfmod(KV_DOUBLE *result, const KV_DOUBLE * KV_PARM a, const KV_DOUBLE * KV_PARM b);
BYTE _dpow(KV_DOUBLE *result, const KV_DOUBLE * KV_PARM a, const KV_DOUBLE * KV_PARM b);
/* modf: the fraction of x to *fraction, its integer part to *integerPart. */
BYTE _dmodf(KV_DOUBLE *fraction, const KV_DOUBLE * KV_PARM x, KV_DOUBLE * KV_PARM integerPart);
/* frexp: the mantissa of x to *mantissa, the exponent as 2 bytes big-endian to exponent. */
BYTE _dfrexp(KV_DOUBLE *mantissa, const KV_DOUBLE * KV_PARM x, BYTE * KV_PARM exponent);
/* ldexp: *result = x x 2 to the power exponent. */
BYTE _dldexp(KV_DOUBLE *result, const KV_DOUBLE * KV_PARM x, int KV_PARM exponent);
/* *result = the function of x. */
BYTE _dsin(KV_DOUBLE *result, const KV_DOUBLE * KV_PARM x);
BYTE _dcos(KV_DOUBLE *result, const KV_DOUBLE * KV_PARM x);
BYTE _dtan(KV_DOUBLE *result, const KV_DOUBLE * KV_PARM x);
BYTE _dasin(KV_DOUBLE *result, const KV_DOUBLE * KV_PARM x);
BYTE _dacos(KV_DOUBLE *result, const KV_DOUBLE * KV_PARM x);
BYTE _datan(KV_DOUBLE *result, const KV_DOUBLE * KV_PARM x);
BYTE _dsinh(KV_DOUBLE *result, const KV_DOUBLE * KV_PARM x);
BYTE _dcosh(KV_DOUBLE *result, const KV_DOUBLE * KV_PARM x);
BYTE _dtanh(KV_DOUBLE *result, const KV_DOUBLE * KV_PARM x);
BYTE _dceil(KV_DOUBLE *result, const KV_DOUBLE * KV_PARM x);
BYTE _dfloor(KV_DOUBLE *result, const KV_DOUBLE * KV_PARM x);
BYTE _dfabs(KV_DOUBLE *result, const KV_DOUBLE * KV_PARM x);
BYTE _dexp(KV_DOUBLE *result, const KV_DOUBLE * KV_PARM x);
BYTE _dlog(KV_DOUBLE *result, const KV_DOUBLE * KV_PARM x);
BYTE _dlog10(KV_DOUBLE *result, const KV_DOUBLE * KV_PARM x);
BYTE _dsqrt(KV_DOUBLE *result, const KV_DOUBLE * KV_PARM x);
BYTE _dcmp(const KV_DOUBLE *a, const KV_DOUBLE * KV_PARM b);

float _fadd(float a, float KV_PARM b);
float _fsub(float a, float KV_PARM b);
float _fmul(float a, float KV_PARM b);
float _fdiv(float a, float KV_PARM b);
float _fatan2(float a, float KV_PARM b);
float _ffmod(float a, float KV_PARM b);
float _fpow(float a, float KV_PARM b);
BYTE _fcmp(float a, float KV_PARM b);
float _fsin(float x);
float _fcos(float x);
float _ftan(float x);
float _fasin(float x);
float _facos(float x);
float _fatan(float x);
float _fsinh(float x);
float _fcosh(float x);
float _ftanh(float x);
float _fceil(float x);
float _ffloor(float x);
float _ffabs(float x);
float _fexp(float x);
float _flog(float x);
float _flog10(float x);
float _fsqrt(float x);

/* Conversions: double to float (rounded to nearest), float to double, double to long
 * (truncated toward zero; 0x7FFFFFFF above the range, 0x80000000 below it, 0 for a
 * NaN), long to double. */
BYTE _d2f(KV_FLOAT *result, const KV_DOUBLE * KV_PARM x);
BYTE _f2d(KV_DOUBLE *result, float KV_PARM x);
BYTE _d2l(KV_LONG *result, const KV_DOUBLE * KV_PARM x);
BYTE _l2d(KV_DOUBLE *result, long KV_PARM x);

#endif
