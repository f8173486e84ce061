/* A C application of the installed library: formats a code's text and enumerates tokens. */
#include <kv520_32.h>
#include <stdio.h>
#include <string.h>

int main(void) {
  char text[128];
  uint32_t count = 7;
  if (KVFormatErrorMessage(KV_E_COMM_ERROR, text, sizeof text) != KV_S_SUCCESS) return 1;
  if (strcmp(text, "\xCD\xA8\xD1\xB6\xB4\xED\xCE\xF3\xA3\xAC\xC0\xFD\xC8\xE7\xCA\xFD\xBE\xDD\xB4\xAB\xCA\xE4\xB3\xAC\xCA\xB1") != 0)
    return 2;
  if (KVEnum(NULL, &count) != KV_S_SUCCESS || count != 0) return 3;
  printf("consumer: vendor %04X product %04X, %u tokens\n", KV520_VENDOR_ID, KV520_PRODUCT_ID, count);
  return 0;
}
