/* A C program of a user of the installed kit, built with pkg-config: enumerates the tokens
 * and opens the first; given an input, it also runs the program file 0001 of the token's
 * root with it (the card type's default user PIN) and prints the answer.
 *   token_consumer [input] */
#include <kv520_32.h>
#include <stdio.h>
#include <string.h>

static int Failed(const char* step, uint32_t code) {
  fprintf(stderr, "token_consumer: %s failed: 0x%08X\n", step, code);
  return 1;
}

int main(int argc, char** argv) {
  KVContext tokens[8];
  uint32_t count = 8;
  uint32_t rc = KVEnum(tokens, &count);
  if (rc != KV_S_SUCCESS) return Failed("KVEnum", rc);
  printf("token_consumer: %u tokens\n", count);
  if (count == 0) return 1;
  if ((rc = KVOpen(&tokens[0])) != KV_S_SUCCESS) return Failed("KVOpen", rc);
  printf("token_consumer: opened token 0, version 0x%08X\n", tokens[0].dwVersion);
  if (argc > 1) {
    static const uint8_t userPin[8] = {'4', '0', '9', '6', '1', '3', '7', '5'};
    uint8_t answer[256];
    uint32_t length = 0;
    if ((rc = KVChangeDir(&tokens[0], "\\")) != KV_S_SUCCESS) return Failed("KVChangeDir", rc);
    if ((rc = KVVerifyPin(&tokens[0], userPin, sizeof userPin, KV_USER_PIN)) != KV_S_SUCCESS)
      return Failed("KVVerifyPin", rc);
    rc = KVExecute(&tokens[0], "0001", (const uint8_t*)argv[1], (uint32_t)strlen(argv[1]), answer,
                   sizeof answer, &length);
    if (rc != KV_S_SUCCESS) return Failed("KVExecute", rc);
    printf("token_consumer: answer \"%.*s\"\n", (int)length, (const char*)answer);
  }
  if ((rc = KVClose(&tokens[0])) != KV_S_SUCCESS) return Failed("KVClose", rc);
  return 0;
}
