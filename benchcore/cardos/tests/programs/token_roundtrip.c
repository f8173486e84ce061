/* A token program as a developer writes one: it takes its input block and four more bytes
 * asked for with _get_input, keeps them in file 0010 of its folder (creating it when
 * missing), reads the file back, describes it, answers with all of it and exits.
 *
 * Response: the statuses of _create, _get_input, _write, _write, _close, _open, _read,
 * _get_file_info and _close, the handles of _create and _open, the file's type and size,
 * then the file's 32 bytes as read back. */
#include "kv520.h"

#define FILE_ID 0x0010
#define FILE_SIZE 32

__xdata __at(0x0400) BYTE response[64];
__xdata BYTE handle;
__idata BYTE extra[4];

void main(void)
{
  KV_FILE_INFO info;
  WORD length = KV_INPUT_LENGTH();
  BYTE n = 0;

  if (length > FILE_SIZE - 4) length = FILE_SIZE - 4;
  response[n++] = _create(FILE_ID, FILE_SIZE, FILE_TYPE_DATA, KV_CREATE_OR_OPEN, &handle);
  response[n++] = handle;
  response[n++] = _get_input(extra, 4);
  response[n++] = _write(handle, 0, (BYTE)length, pbInBuff);
  response[n++] = _write(handle, FILE_SIZE - 4, 4, extra);
  response[n++] = _close(handle);
  response[n++] = _open(FILE_ID, &handle);
  response[n++] = handle;
  response[n++] = _read(handle, 0, FILE_SIZE, &response[16]);
  KV_SET_WORD(info.bFileId, FILE_ID);
  response[n++] = _get_file_info(&info);
  response[n++] = info.bFileType;
  response[n++] = info.bFileSize[0];
  response[n++] = info.bFileSize[1];
  response[n++] = _close(handle);
  _set_response(16 + FILE_SIZE, response);
  _exit();
}
