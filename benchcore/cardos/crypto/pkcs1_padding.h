// PKCS#1 v1.5 blocks for the private-key side, whose operation is done on the numbers
// directly: the signature block of a SHA-1 digest and the decoding of an encryption block.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Room the encryption padding takes: 00 02, at least 8 padding bytes, 00.
constexpr size_t kPkcs1PaddingSize = 11;

// block = 00 01 FF..FF 00 DigestInfo(SHA-1, digest), filling the whole block. False when
// the block is too short for the digest info and at least 8 FF bytes.
bool EncodeSha1SignatureBlock(std::span<const uint8_t, 20> digest, std::span<uint8_t> block);

// The message of block = 00 02 PS 00 message, PS at least 8 non-zero bytes. False when
// the block does not have that form. The scan reads every byte of the block whatever it
// finds, so its time does not tell where the padding goes wrong.
bool DecodeEncryptionBlock(std::span<const uint8_t> block, std::vector<uint8_t>& message);
