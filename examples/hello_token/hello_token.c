/* hello_token: the kit's example token program.
 *
 * It greets its caller with the input it was given and counts its runs. The count lives
 * in the data file 0C01 of the program's own folder (4 bytes, big-endian), which the first
 * run creates; it persists because the program ends with _exit, which keeps its file
 * changes.
 *
 * Response:  "Hello from the KV520, run <n>: <input>"
 * When the counter cannot be kept (no room for its file, for example) the run still
 * answers, naming the card OS's status instead of the count:
 *            "Hello from the KV520, no counter (status <s>): <input>"
 */
#include "kv520.h"

#define COUNTER_FILE 0x0C01
#define COUNTER_SIZE 4

static __code const char greeting[] = "Hello from the KV520, run ";
static __code const char noCounter[] = "Hello from the KV520, no counter (status ";

/* No initial values for __xdata variables: main assigns them. */
__xdata BYTE response[300]; /* the greeting, at most 10 digits, ": " and 256 input bytes */
__xdata WORD length;        /* bytes of the response so far */
__xdata BYTE counter[COUNTER_SIZE];
__xdata BYTE handle;
__xdata DWORD runs;

static void AppendText(__code const char *text)
{
  while (*text) response[length++] = *text++;
}

static void AppendNumber(DWORD value)
{
  char digits[10];
  BYTE n = 0;
  do {
    digits[n++] = '0' + (BYTE)(value % 10);
    value /= 10;
  } while (value != 0);
  while (n != 0) response[length++] = digits[--n];
}

/* Adds one to the count in the counter file (runs = the new count); answers the status. */
static BYTE CountRun(void)
{
  BYTE status = _create(COUNTER_FILE, COUNTER_SIZE, FILE_TYPE_DATA, KV_CREATE_OR_OPEN, &handle);
  if (status != KV_OK) return status;
  status = _read(handle, 0, COUNTER_SIZE, counter);
  if (status == KV_OK) {
    runs = ((DWORD)counter[0] << 24 | (DWORD)counter[1] << 16 | (DWORD)counter[2] << 8 | counter[3]) + 1;
    counter[0] = (BYTE)(runs >> 24);
    counter[1] = (BYTE)(runs >> 16);
    counter[2] = (BYTE)(runs >> 8);
    counter[3] = (BYTE)runs;
    status = _write(handle, 0, COUNTER_SIZE, counter);
  }
  _close(handle);
  return status;
}

void main(void)
{
  WORD inputLength = KV_INPUT_LENGTH();
  WORD i;
  BYTE status;

  length = 0;
  status = CountRun();
  if (status == KV_OK) {
    AppendText(greeting);
    AppendNumber(runs);
  } else {
    AppendText(noCounter);
    AppendNumber(status);
    response[length++] = ')';
  }
  response[length++] = ':';
  response[length++] = ' ';
  if (inputLength > 256) inputLength = 256;
  for (i = 0; i < inputLength; i++) response[length++] = pbInBuff[i];

  _set_response(length, response);
  _exit();
}
