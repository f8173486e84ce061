/* A token program for the tests of program execution on the emulated token. The first
 * input byte picks what it does; the response says what it saw.
 *
 *   'E'        echo: the input block as found, wInLen (2 bytes) and then wInLen bytes
 *   'G' n      _get_input of n bytes: its status, then the n bytes
 *   'W' data   writes data (up to 16 bytes) into the data file 0020 of its folder,
 *              created when missing: the statuses of _create, _write and _close
 *   'L' data   the same into file 0021, then loops for ever without _exit
 *   'R' hi lo  a response of hi * 256 + lo bytes (at most 1024)
 *   'T'        two _set_response calls, "first" and then "second"
 *   'M'        opens the missing file 7777: its status (the card OS logs the failure)
 *   'H' data   SHA-1 of data through the card OS: the statuses of _sha1_init, _update and
 *              _final, then the 20-byte digest
 *   other      _exit without a response
 */
#include "kv520.h"

__xdata __at(0x1000) BYTE scratch[0x0400]; /* above the input block */
__xdata BYTE handle;
__xdata KV_SHA1_CTX sha;

static void WriteFile(WORD fileId)
{
  BYTE n = (BYTE)(KV_INPUT_LENGTH() - 1);
  if (n > 16) n = 16;
  scratch[0] = _create(fileId, 16, FILE_TYPE_DATA, KV_CREATE_OR_OPEN, &handle);
  scratch[1] = _write(handle, 0, n, &pbInBuff[1]);
  scratch[2] = _close(handle);
}

void main(void)
{
  WORD i;

  switch (pbInBuff[0]) {
    case 'E':
      scratch[0] = bInLen[0];
      scratch[1] = bInLen[1];
      for (i = 0; i < KV_INPUT_LENGTH(); i++) scratch[2 + i] = pbInBuff[i];
      _set_response(2 + KV_INPUT_LENGTH(), scratch);
      break;
    case 'G':
      scratch[0] = _get_input(&scratch[1], pbInBuff[1]);
      _set_response(1 + pbInBuff[1], scratch);
      break;
    case 'W':
      WriteFile(0x0020);
      _set_response(3, scratch);
      break;
    case 'L':
      WriteFile(0x0021);
      for (;;) {
      }
    case 'R':
      _set_response(KV_GET_WORD(&pbInBuff[1]), scratch);
      break;
    case 'T':
      _set_response(5, "first");
      _set_response(6, "second");
      break;
    case 'H':
      scratch[0] = _sha1_init(&sha);
      scratch[1] = _sha1_update(&sha, &pbInBuff[1], (BYTE)(KV_INPUT_LENGTH() - 1));
      scratch[2] = _sha1_final(&sha, &scratch[3]);
      _set_response(23, scratch);
      break;
    case 'M':
      scratch[0] = _open(0x7777, &handle);
      _set_response(1, scratch);
      break;
  }
  _exit();
}
