/* KV520 token-side SDK for SDCC (mcs51, small memory model): types, the input block and
 * the card-OS calls of a token program.
 *
 * Multi-byte values that the card OS reads or writes in 8051 memory are big-endian (the
 * most significant byte at the lowest address), while SDCC keeps its own integers
 * little-endian: such fields are byte arrays here, read and written with KV_GET_WORD and
 * KV_SET_WORD. Arguments of the calls are ordinary C values; the library converts them.
 *
 * Every call but _exit returns its status: KV_OK (0) or a KV_E_ code. Buffers may lie in
 * any memory (__data, __idata, __pdata, __xdata, __code to read from); a buffer that
 * reaches the last byte of its space (0xFF in internal memory, 0xFFFF otherwise) or a
 * write into __code memory is refused with KV_E_INVALID_ADDRESS.
 *
 * Do not give __xdata variables initial values: the start-up code copies them with
 * MOVX @R0 and P2, which the token does not honour. Assign them in main instead.
 */
#ifndef KV520_H
#define KV520_H

typedef unsigned char BYTE;
typedef unsigned int WORD;
typedef unsigned long DWORD;

/* ---- Input block: filled before the program starts ---- */
/* wInLen: the input length, big-endian (KV_INPUT_LENGTH reads it); pbInBuff: the bytes. */
__xdata __at(0x0800) BYTE wInLen[2];
__xdata __at(0x0802) BYTE pbInBuff[256];
#define KV_INPUT_LENGTH() KV_GET_WORD(wInLen)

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
BYTE _get_input(void *buffer, WORD length);
/* Hands `length` bytes at `buffer` to the caller as the program's response. */
BYTE _set_response(WORD length, const void *buffer);

/* ---- File calls: files of the program's own folder ---- */
/* Creates or opens a file by mode (KV_CREATE_...); its handle goes to *handle. */
BYTE _create(WORD fileId, WORD size, BYTE fileType, BYTE mode, BYTE *handle);
/* Opens an existing file of any type and size. */
BYTE _open(WORD fileId, BYTE *handle);
BYTE _close(BYTE handle);
/* Read or write `length` bytes at `offset` of an open file. */
BYTE _read(BYTE handle, WORD offset, BYTE length, void *buffer);
BYTE _write(BYTE handle, WORD offset, BYTE length, const void *buffer);
/* Type and size of the file info->bFileId. */
BYTE _get_file_info(KV_FILE_INFO *info);

#endif
