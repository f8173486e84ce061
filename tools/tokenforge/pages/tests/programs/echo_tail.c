/* A token program for the run page's tests: answers its input as it arrived, followed by
 * the two bytes AA BB, so that a test sees exactly what was sent and a longer answer. */
#include "kv520.h"

__xdata BYTE response[260];

void main(void)
{
  WORD length = KV_INPUT_LENGTH();
  WORD i;
  if (length > 256) length = 256;
  for (i = 0; i < length; i++) response[i] = pbInBuff[i];
  response[length] = 0xAA;
  response[length + 1] = 0xBB;
  _set_response(length + 2, response);
  _exit();
}
