// The card-OS RSA calls on the key files of the virtual card's current folder.
//
// Mode byte: the high nibble names the key length (0x10 = 512 bits, 0x00 = 1024,
// 0x20 = 2048; others answer VFS_E_INVALID_PARAMETER); in the low nibble bit 1 selects
// PKCS#1 v1.5 padding (clear: raw, no padding) and, for signing only, bit 0 asks for the
// data to be hashed with SHA-1 first. Low nibbles accepted: 0 and 2, and 0-3 for signing.
//
// `data` holds the bytes the program passed (length = data.size(), at most 0xFFFF from
// the slots). On success it is replaced by the call's output, which goes back to 8051
// memory; on failure it is unchanged and nothing is written. Statuses, in the order the
// checks are made, are listed per call. Key loading answers VFS_E_FILE_NOT_FOUND,
// VFS_E_WRONG_FILE_TYPE, VFS_E_BAD_KEY_FILE or VFS_E_KEY_LENGTH (see rsa_key.h).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "cardos_crypto/digest_buffer.h"
#include "vfs/virtual_file_system.h"

constexpr uint8_t kRsaModeKeyMask = 0xF0;
constexpr uint8_t kRsaModePkcs1 = 0x02;
constexpr uint8_t kRsaModeHash = 0x01;

// _rsa_public_encrypt. Raw: length 0 -> 4; key code -> 2; length above k -> 4; load the
// public key; a shorter input is right-aligned in a k-byte block of zeros, whose number
// must be below the modulus. PKCS#1: length 0 -> 4; key code -> 2; length above k - 11
// -> 4; load. Output: k bytes. A failing operation: VFS_E_RSA_CRYPT.
KV520::VfsResult RsaPublicEncrypt(const KV520::CVirtualFileSystem& card, uint8_t mode, uint16_t keyFileId,
                                  std::vector<uint8_t>& data);

// _rsa_private_decrypt. Key code -> 2; length not k -> 4; load the private key. Raw
// output: k bytes. PKCS#1 output: the message length m, then the m message bytes. A
// failing operation or a malformed padding: VFS_E_RSA_CRYPT.
KV520::VfsResult RsaPrivateDecrypt(const KV520::CVirtualFileSystem& card, uint8_t mode, uint16_t keyFileId,
                                   std::vector<uint8_t>& data);

// _rsa_sign. With a digest (low nibble 0, 2): length not 20 -> 4 (before the key code);
// key code -> 2; load; the 20 bytes become the digest buffer. With hashing (1, 3):
// length 0 -> 4; key code -> 2; load; the SHA-1 of the data becomes the digest buffer.
// Then the digest is signed: raw, as a k-byte block of zeros ending in the digest; PKCS#1,
// as a v1.5 SHA-1 signature. Output: k bytes. A failing signature: VFS_E_RSA_SIGN (the
// digest buffer keeps the new digest).
KV520::VfsResult RsaSign(const KV520::CVirtualFileSystem& card, uint8_t mode, uint16_t keyFileId,
                         std::vector<uint8_t>& data, CardDigestBuffer& digest);

// _rsa_verify against the digest buffer; produces no output. Key code -> 2; length not
// k -> 4; load the public key. Raw: valid when the recovered block is k - 20 zero bytes
// followed by the digest. PKCS#1: a v1.5 SHA-1 signature of the digest. Invalid or a
// failing operation: VFS_E_RSA_SIGN.
KV520::VfsResult RsaVerify(const KV520::CVirtualFileSystem& card, uint8_t mode, uint16_t keyFileId,
                           std::span<const uint8_t> signature, const CardDigestBuffer& digest);

// _rsa_gen_key: GenerateRsaKeyPair in the virtual card's current folder.
KV520::VfsResult RsaGenKey(KV520::CVirtualFileSystem& card, uint16_t publicKeyFileId, uint16_t privateKeyFileId,
                           uint32_t bits);
