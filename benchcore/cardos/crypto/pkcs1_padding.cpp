// PKCS#1 v1.5 signature encoding (block type 1) and encryption decoding (block type 2).
#include "pkcs1_padding.h"

#include <algorithm>
#include <array>

namespace {

// DER of DigestInfo { AlgorithmIdentifier { sha1, NULL }, OCTET STRING (20) }, before
// the digest.
constexpr std::array<uint8_t, 15> kSha1DigestInfoPrefix = {0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2B, 0x0E,
                                                           0x03, 0x02, 0x1A, 0x05, 0x00, 0x04, 0x14};
constexpr size_t kMinimumPaddingBytes = 8;

}  // namespace

bool EncodeSha1SignatureBlock(std::span<const uint8_t, 20> digest, std::span<uint8_t> block) {
  const size_t infoSize = kSha1DigestInfoPrefix.size() + digest.size();
  if (block.size() < infoSize + 3 + kMinimumPaddingBytes) return false;
  const size_t separator = block.size() - infoSize - 1;
  block[0] = 0x00;
  block[1] = 0x01;
  std::fill(block.begin() + 2, block.begin() + separator, 0xFF);
  block[separator] = 0x00;
  std::copy(kSha1DigestInfoPrefix.begin(), kSha1DigestInfoPrefix.end(), block.begin() + separator + 1);
  std::copy(digest.begin(), digest.end(), block.end() - digest.size());
  return true;
}

bool DecodeEncryptionBlock(std::span<const uint8_t> block, std::vector<uint8_t>& message) {
  if (block.size() < kPkcs1PaddingSize) return false;
  bool good = block[0] == 0x00 && block[1] == 0x02;
  size_t separator = 0;  // index of the first zero after the block type, 0 when none
  for (size_t i = 2; i < block.size(); ++i) {
    const bool firstZero = block[i] == 0 && separator == 0;
    separator = firstZero ? i : separator;
  }
  good = good && separator >= 2 + kMinimumPaddingBytes;
  if (!good) return false;
  message.assign(block.begin() + separator + 1, block.end());
  return true;
}
