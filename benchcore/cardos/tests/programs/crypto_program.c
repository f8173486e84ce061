/* A token program that uses every cryptographic call: DES and triple DES, SHA-1 and MD5
 * over 200 bytes in three pieces, an RSA key pair it generates itself, signatures,
 * encryption both ways and random bytes. It leaves its statuses and results in XDATA
 * and exits.
 *
 * status[]: the statuses in the order of the calls below.
 * des:      the DES block, then the triple-DES blocks, after encryption.
 * back:     the same decrypted again.
 * message:  200 bytes, i x 7 + 3.
 * sha1, md5: the digests.
 * signature: the PKCS#1 signature of the SHA-1 digest.
 * raw:      a raw encryption of 10 bytes, decrypted again (64 bytes).
 * padded:   a PKCS#1 encryption of 53 bytes, decrypted again (the length, then the bytes).
 * random:   16 random bytes. */
#include "kv520.h"

#define PUBLIC_KEY 0x0101
#define PRIVATE_KEY 0x0102

__xdata __at(0x0400) BYTE status[32];
__xdata __at(0x0420) BYTE des[24];
__xdata __at(0x0620) BYTE back[24];
__xdata __at(0x0440) BYTE message[200];
__xdata __at(0x0510) BYTE sha1[20];
__xdata __at(0x0530) BYTE md5[16];
__xdata __at(0x0540) BYTE signature[64];
__xdata __at(0x0580) BYTE raw[64];
__xdata __at(0x05C0) BYTE padded[64];
__xdata __at(0x0600) BYTE random[16];
__xdata __at(0x0700) KV_SHA1_CTX sha1Context;
__xdata __at(0x0760) KV_MD5_CTX md5Context;

__code const BYTE desKey[16] = {0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1,
                                0x0E, 0x32, 0x92, 0x32, 0xEA, 0x6D, 0x0D, 0x73};
__idata BYTE block[8];

void main(void)
{
  BYTE n = 0;
  BYTE i;

  /* DES: the block in internal memory, the key in program memory; triple DES in XDATA. */
  for (i = 0; i < 8; i++) block[i] = (BYTE)(0x01 + 0x22 * i);  /* 01 23 45 67 89 AB CD EF */
  status[n++] = _des_encrypt(desKey, 8, block);
  for (i = 0; i < 8; i++) des[i] = block[i];
  status[n++] = _des_decrypt(desKey, 8, block);
  for (i = 0; i < 8; i++) back[i] = block[i];
  for (i = 0; i < 16; i++) des[8 + i] = (BYTE)i;
  status[n++] = _tdes_encrypt(desKey, 16, des + 8);
  for (i = 0; i < 16; i++) back[8 + i] = des[8 + i];
  status[n++] = _tdes_decrypt(desKey, 16, back + 8);
  status[n++] = _des_encrypt(desKey, 7, block);

  /* SHA-1 and MD5 over 200 bytes in three pieces. */
  for (i = 0; i < 200; i++) message[i] = (BYTE)(i * 7 + 3);
  status[n++] = _sha1_init(&sha1Context);
  status[n++] = _sha1_update(&sha1Context, message, 70);
  status[n++] = _sha1_update(&sha1Context, message + 70, 1);
  status[n++] = _sha1_update(&sha1Context, message + 71, 129);
  status[n++] = _sha1_final(&sha1Context, sha1);
  status[n++] = _md5_init(&md5Context);
  status[n++] = _md5_update(&md5Context, message, 100);
  status[n++] = _md5_update(&md5Context, message + 100, 64);
  status[n++] = _md5_update(&md5Context, message + 164, 36);
  status[n++] = _md5_final(&md5Context, md5);

  /* RSA with a 512-bit key pair of its own. */
  status[n++] = _rsa_gen_key(PUBLIC_KEY, PRIVATE_KEY, 512);
  for (i = 0; i < 20; i++) signature[i] = sha1[i];
  status[n++] = _rsa_sign(KV_RSA_512 | KV_RSA_PKCS1, PRIVATE_KEY, 20, signature);
  status[n++] = _rsa_verify(KV_RSA_512 | KV_RSA_PKCS1, PUBLIC_KEY, 64, signature);
  for (i = 0; i < 10; i++) raw[i] = (BYTE)(0xA0 + i);
  status[n++] = _rsa_public_encrypt(KV_RSA_512 | KV_RSA_RAW, PUBLIC_KEY, 10, raw);
  status[n++] = _rsa_private_decrypt(KV_RSA_512 | KV_RSA_RAW, PRIVATE_KEY, 64, raw);
  for (i = 0; i < 54; i++) padded[i] = (BYTE)(0xC0 + i);
  status[n++] = _rsa_public_encrypt(KV_RSA_512 | KV_RSA_PKCS1, PUBLIC_KEY, 54, padded);
  status[n++] = _rsa_public_encrypt(KV_RSA_512 | KV_RSA_PKCS1, PUBLIC_KEY, 53, padded);
  status[n++] = _rsa_private_decrypt(KV_RSA_512 | KV_RSA_PKCS1, PRIVATE_KEY, 64, padded);

  status[n++] = _rand(random, 16);
  status[n++] = _rand((void *)desKey, 4);
  _exit();
}
