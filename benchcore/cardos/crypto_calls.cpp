// The card-OS cryptographic calls: DES and two-key triple DES, SHA-1 and MD5 on contexts
// in 8051 memory, the RSA calls on the key files of the virtual card's current folder,
// and random bytes. Each reads its slots and 8051 memory, runs the work function and
// writes its results back; a refused read ends it before the work, a failed work before
// the writes.
#include <array>
#include <span>
#include <vector>

#include <openssl/crypto.h>

#include "cardos/card_os.h"
#include "cardos/target_memory.h"
#include "cardos_crypto/card_random.h"
#include "cardos_crypto/des_ecb.h"
#include "cardos_crypto/rsa_calls.h"
#include "cardos_crypto/target_md5.h"
#include "cardos_crypto/target_sha1.h"

using KV520::VFS_OK;
using KV520::VfsResult;

namespace {

CardOsOutcome Status(VfsResult status) { return CardOsOutcome::Status(status); }

// The first refusal of several reads, or VFS_OK.
VfsResult Combined(VfsResult first, VfsResult second) { return first != VFS_OK ? first : second; }

// ---- DES: 0-2 key pointer (16 bytes); 3 length; 4-6 data pointer ----

// The key bytes copied out of 8051 memory, wiped when the call ends.
struct DesKeyCopy {
  std::array<uint8_t, kDesKeyBufferSize> bytes{};
  DesKeyCopy() = default;
  DesKeyCopy(const DesKeyCopy&) = delete;
  DesKeyCopy& operator=(const DesKeyCopy&) = delete;
  ~DesKeyCopy() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

using DesCipher = VfsResult (*)(std::span<const uint8_t, kDesKeyBufferSize>, std::span<uint8_t>, DesDirection);

template <DesCipher Cipher, DesDirection Direction>
CardOsOutcome DesCall(CCardOs& os, const CardOsCall&) {
  SimMachine& m = os.Machine();
  const uint8_t length = SlotByte(m, 3);
  const TargetPointer dataPointer = SlotPointer(m, 4);
  DesKeyCopy key;
  std::array<uint8_t, 256> data{};
  const VfsResult read = Combined(ReadTargetMemory(m, key.bytes.data(), SlotPointer(m, 0), key.bytes.size()),
                                  ReadTargetMemory(m, data.data(), dataPointer, length));
  if (read != VFS_OK) return Status(read);
  const VfsResult done = Cipher(key.bytes, std::span<uint8_t>(data.data(), length), Direction);
  if (done != VFS_OK) return Status(done);
  return Status(WriteTargetMemory(m, data.data(), dataPointer, length));
}

// ---- SHA-1 and MD5: 0-2 context pointer; update: 3-5 data pointer, 6 length; final:
// 3-5 digest pointer ----

template <size_t ContextSize>
struct HashContextCopy {
  std::array<uint8_t, ContextSize> bytes{};
  HashContextCopy() = default;
  HashContextCopy(const HashContextCopy&) = delete;
  HashContextCopy& operator=(const HashContextCopy&) = delete;
  ~HashContextCopy() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

// Init: the context is read, initialised (its unused bytes kept) and written back.
template <size_t ContextSize, VfsResult (*Init)(std::span<uint8_t, ContextSize>)>
CardOsOutcome HashInit(CCardOs& os, const CardOsCall&) {
  SimMachine& m = os.Machine();
  const TargetPointer contextPointer = SlotPointer(m, 0);
  HashContextCopy<ContextSize> context;
  const VfsResult read = ReadTargetMemory(m, context.bytes.data(), contextPointer, ContextSize);
  if (read != VFS_OK) return Status(read);
  const VfsResult done = Init(context.bytes);
  if (done != VFS_OK) return Status(done);
  return Status(WriteTargetMemory(m, context.bytes.data(), contextPointer, ContextSize));
}

template <size_t ContextSize, VfsResult (*Update)(std::span<uint8_t, ContextSize>, std::span<const uint8_t>)>
CardOsOutcome HashUpdate(CCardOs& os, const CardOsCall&) {
  SimMachine& m = os.Machine();
  const TargetPointer contextPointer = SlotPointer(m, 0);
  const uint8_t length = SlotByte(m, 6);
  HashContextCopy<ContextSize> context;
  std::array<uint8_t, 256> data{};
  const VfsResult read = Combined(ReadTargetMemory(m, context.bytes.data(), contextPointer, ContextSize),
                                  ReadTargetMemory(m, data.data(), SlotPointer(m, 3), length));
  if (read != VFS_OK) return Status(read);
  const VfsResult done = Update(context.bytes, std::span<const uint8_t>(data.data(), length));
  if (done != VFS_OK) return Status(done);
  return Status(WriteTargetMemory(m, context.bytes.data(), contextPointer, ContextSize));
}

// The SHA-1 final leaves its digest in the card OS's digest buffer, which signature
// verification checks against, and writes it for the program; the context is not changed.
CardOsOutcome Sha1Final(CCardOs& os, const CardOsCall&) {
  SimMachine& m = os.Machine();
  HashContextCopy<kSha1TargetContextSize> context;
  const VfsResult read = ReadTargetMemory(m, context.bytes.data(), SlotPointer(m, 0), kSha1TargetContextSize);
  if (read != VFS_OK) return Status(read);
  const VfsResult done = TargetSha1Final(context.bytes, os.DigestBuffer());
  if (done != VFS_OK) return Status(done);
  return Status(WriteTargetMemory(m, os.DigestBuffer().data(), SlotPointer(m, 3), kSha1DigestSize));
}

// The MD5 final does not touch the digest buffer.
CardOsOutcome Md5Final(CCardOs& os, const CardOsCall&) {
  SimMachine& m = os.Machine();
  HashContextCopy<kMd5TargetContextSize> context;
  const VfsResult read = ReadTargetMemory(m, context.bytes.data(), SlotPointer(m, 0), kMd5TargetContextSize);
  if (read != VFS_OK) return Status(read);
  Md5Digest digest{};
  const VfsResult done = TargetMd5Final(context.bytes, digest);
  if (done != VFS_OK) return Status(done);
  return Status(WriteTargetMemory(m, digest.data(), SlotPointer(m, 3), digest.size()));
}

// ---- RSA: 0 mode; 1-2 key file ID; 3-4 length (16-bit); 5-7 data pointer ----

struct RsaSlots {
  uint8_t mode;
  uint16_t keyFileId;
  TargetPointer data;
};

// Reads the slots and the data. A card without a tree (its reload failed) has no key
// files: it answers as the file calls do, with the text of the failed load.
VfsResult ReadRsaArguments(CCardOs& os, RsaSlots& slots, std::vector<uint8_t>& data) {
  const SimMachine& m = os.Machine();
  slots = RsaSlots{SlotByte(m, 0), SlotWord(m, 1), SlotPointer(m, 5)};
  data.assign(SlotWord(m, 3), 0);
  const VfsResult read = ReadTargetMemory(m, data.data(), slots.data, static_cast<uint32_t>(data.size()));
  if (read != VFS_OK) return read;
  return os.theVirtualCard().HasTree() ? VFS_OK : os.theVirtualCard().NoTreeResult();
}

// Encryption, decryption and signing write their output (its own length) over the data.
template <typename Operation>
CardOsOutcome RsaTransform(CCardOs& os, Operation operation) {
  RsaSlots slots{};
  std::vector<uint8_t> data;
  const VfsResult read = ReadRsaArguments(os, slots, data);
  if (read != VFS_OK) return Status(read);
  const VfsResult done = operation(slots, data);
  if (done != VFS_OK) return Status(done);
  return Status(WriteTargetMemory(os.Machine(), data.data(), slots.data, static_cast<uint32_t>(data.size())));
}

CardOsOutcome RsaPublicEncryptCall(CCardOs& os, const CardOsCall&) {
  return RsaTransform(os, [&](const RsaSlots& s, std::vector<uint8_t>& data) {
    return RsaPublicEncrypt(os.theVirtualCard(), s.mode, s.keyFileId, data);
  });
}

CardOsOutcome RsaPrivateDecryptCall(CCardOs& os, const CardOsCall&) {
  return RsaTransform(os, [&](const RsaSlots& s, std::vector<uint8_t>& data) {
    return RsaPrivateDecrypt(os.theVirtualCard(), s.mode, s.keyFileId, data);
  });
}

CardOsOutcome RsaSignCall(CCardOs& os, const CardOsCall&) {
  return RsaTransform(os, [&](const RsaSlots& s, std::vector<uint8_t>& data) {
    return RsaSign(os.theVirtualCard(), s.mode, s.keyFileId, data, os.DigestBuffer());
  });
}

// Verification writes nothing: its status says whether the signature holds the digest
// buffer's digest.
CardOsOutcome RsaVerifyCall(CCardOs& os, const CardOsCall&) {
  RsaSlots slots{};
  std::vector<uint8_t> signature;
  const VfsResult read = ReadRsaArguments(os, slots, signature);
  if (read != VFS_OK) return Status(read);
  return Status(RsaVerify(os.theVirtualCard(), slots.mode, slots.keyFileId, signature, os.DigestBuffer()));
}

// Slots: 0-1 public-key file ID; 2-3 private-key file ID; 4-5 bits.
CardOsOutcome RsaGenKeyCall(CCardOs& os, const CardOsCall&) {
  KV520::CDebuggerVfs& card = os.theVirtualCard();
  if (!card.HasTree()) return Status(card.NoTreeResult());
  const SimMachine& m = os.Machine();
  return Status(RsaGenKey(card, SlotWord(m, 0), SlotWord(m, 2), SlotWord(m, 4)));
}

// ---- _rand: 0-2 buffer pointer; 3 count ----

// The bytes come from the host's cryptographic source and reach 8051 memory only through
// WriteTargetMemory, so program memory and buffers past the end of a space are refused.
CardOsOutcome Rand(CCardOs& os, const CardOsCall&) {
  SimMachine& m = os.Machine();
  const uint8_t count = SlotByte(m, 3);
  std::array<uint8_t, 256> bytes{};
  const RandomByteSource source = [&os](std::span<uint8_t> out) { return os.Host().RandomBytes(out); };
  const VfsResult drawn = CardRandBytes(source, std::span<uint8_t>(bytes.data(), count));
  if (drawn != VFS_OK) return Status(drawn);
  return Status(WriteTargetMemory(m, bytes.data(), SlotPointer(m, 0), count));
}

}  // namespace

void RegisterCryptoCalls(CCardOsCallTable& table) {
  table.Register({0xFF30, "_des_encrypt", "des function", DesCall<DesEcb, DesDirection::Encrypt>});
  table.Register({0xFF31, "_des_decrypt", "des function", DesCall<DesEcb, DesDirection::Decrypt>});
  table.Register({0xFF32, "_tdes_encrypt", "des function", DesCall<TdesEcb, DesDirection::Encrypt>});
  table.Register({0xFF33, "_tdes_decrypt", "des function", DesCall<TdesEcb, DesDirection::Decrypt>});
  table.Register({0xFF34, "_sha1_init", "sha1_init", HashInit<kSha1TargetContextSize, TargetSha1Init>});
  table.Register({0xFF35, "_sha1_update", "_sha1_update", HashUpdate<kSha1TargetContextSize, TargetSha1Update>});
  table.Register({0xFF36, "_sha1_final", "_sha1_final", Sha1Final});
  table.Register({0xFF37, "_rsa_public_encrypt", "rsa functions", RsaPublicEncryptCall});
  table.Register({0xFF38, "_rsa_private_decrypt", "rsa functions", RsaPrivateDecryptCall});
  table.Register({0xFF39, "_rsa_sign", "rsa functions", RsaSignCall});
  table.Register({0xFF3A, "_rsa_verify", "rsa functions", RsaVerifyCall});
  table.Register({0xFF3B, "_rsa_gen_key", "rsa functions", RsaGenKeyCall});
  table.Register({0xFF3C, "_md5_init", "_md5_Init", HashInit<kMd5TargetContextSize, TargetMd5Init>});
  table.Register({0xFF3D, "_md5_update", "_md5_update", HashUpdate<kMd5TargetContextSize, TargetMd5Update>});
  // _md5_final prints its failures under the update's name.
  table.Register({0xFF3E, "_md5_final", "_md5_update", Md5Final});
  table.Register({0xFF40, "_rand", nullptr, Rand});
}
