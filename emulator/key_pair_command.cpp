// The key-pair command of the card OS (46): generates an RSA key pair into a public-key
// and a private-key file of the current directory, with the key-file layouts of the image
// library, and answers both files.
#include <vector>

#include "card_os_rights.h"
#include "emulator/emulated_token.h"
#include "vfs/card_type.h"
#include "vfs/key_file.h"
#include "vfs/key_file_image.h"
#include "vfs/rsa_key_generation.h"

namespace kv::emulator {
namespace {

constexpr int kCardType = 0;
constexpr uint8_t kExponentLength = 4;

// Bits of a size code: 1, 2 and 4 for 512, 1024 and 2048 bits; 0 for any other code.
uint32_t BitsOfSizeCode(uint8_t code) {
  switch (code) {
    case 1: return 512;
    case 2: return 1024;
    case 4: return 2048;
    default: return 0;
  }
}

// Whether a key file of `type` and `size` can be made or reused under `id` (an existing
// file of the type that is large enough is reused, as the image library does): 0, or the
// refusing status word. `isNew` tells whether a file will be created.
uint16_t CheckKeyFile(KV520::CKV520Vfs& image, uint16_t id, uint8_t type, uint32_t size, bool& isNew) {
  isNew = false;
  if (KV520::CardIsReservedId(kCardType, id)) return sw::kFileExists;
  if (image.FindFolder(id) != nullptr) return sw::kDirectoryExists;
  if (const KV520::CFileHeader* file = image.FindFile(id)) {
    if (file->GetType() != type) return sw::kFileTypeMismatch;
    return file->GetSize() >= size ? 0 : sw::kFileExists;
  }
  isNew = true;
  return 0;
}

// Data: public-key file ID (2), private-key file ID (2), low bytes first; size code (1);
// exponent length (1, always 4); public exponent (4, big-endian: odd, 3 or more).
CardResponse Generate(CardFileSystem& fs, const CardRequest& request) {
  const auto data = request.data;
  if (data.size() != 10) return CardResponse::Status(sw::kWrongDataLength);
  const uint16_t publicId = Le16(data, 0);
  const uint16_t privateId = Le16(data, 2);
  const uint32_t bits = BitsOfSizeCode(data[4]);
  const uint32_t exponent = static_cast<uint32_t>(data[6]) << 24 | data[7] << 16 | data[8] << 8 | data[9];
  if (bits == 0 || data[5] != kExponentLength || exponent < 3 || exponent % 2 == 0 || publicId == privateId)
    return CardResponse::Status(sw::kIncorrectData);
  if (uint16_t refused = NeedVerified(fs, PinKind::Developer)) return CardResponse::Status(refused);

  // Both files are checked before either is made, so a refused pair leaves nothing behind.
  KV520::CKV520Vfs& image = fs.Image();
  const uint32_t modulusLength = bits / 8;
  const uint32_t publicSize = KV520::PublicKeyFileSize(modulusLength, kExponentLength);
  const uint32_t privateSize = KV520::PrivateKeyFileSize(modulusLength / 2);
  bool publicNew = false, privateNew = false;
  if (uint16_t refused = CheckKeyFile(image, publicId, KV520::FILE_TYPE_RSA_PUBLIC, publicSize, publicNew))
    return CardResponse::Status(refused);
  if (uint16_t refused = CheckKeyFile(image, privateId, KV520::FILE_TYPE_RSA_PRIVATE, privateSize, privateNew))
    return CardResponse::Status(refused);
  const uint32_t fileHeader = image.GetFileHeaderSize();
  const uint64_t needed = (publicNew ? publicSize + fileHeader : 0) + (privateNew ? privateSize + fileHeader : 0);
  uint32_t entries = 0;
  for (const KV520::CUnknownHeader* c = fs.Current().GetFirstChild(); c != nullptr; c = c->GetNext()) ++entries;
  if (needed > fs.Current().GetFreeSize() ||
      entries + publicNew + privateNew > KV520::CardMaxEntries(kCardType))
    return CardResponse::Status(sw::kNoSpace);

  const KV520::PkeyPtr key = KV520::GenerateCheckedRsaKey(bits, exponent);
  if (!key) return CardResponse::Status(sw::kInternalError);
  const KV520::PublicKeyFileImage publicImage(key.get(), modulusLength, kExponentLength);
  const KV520::PrivateKeyFileImage privateImage(key.get(), modulusLength / 2);
  if (!publicImage.IsValid() || !privateImage.IsValid()) return CardResponse::Status(sw::kInternalError);

  KV520::CFileHeader* publicFile = nullptr;
  KV520::CFileHeader* privateFile = nullptr;
  if (image.CreateOrOpenFile(publicId, KV520::FILE_TYPE_RSA_PUBLIC, publicSize, &publicFile) != KV520::VFS_OK ||
      image.CreateOrOpenFile(privateId, KV520::FILE_TYPE_RSA_PRIVATE, privateSize, &privateFile) != KV520::VFS_OK ||
      image.WriteFileData(publicFile, 0, publicImage.Size(), publicImage.Data(), KV520::AllowWrite) != KV520::VFS_OK ||
      image.WriteFileData(privateFile, 0, privateImage.Size(), privateImage.Data(), KV520::AllowWrite) != KV520::VFS_OK) {
    fs.Revert();  // not reached after the checks above
    return CardResponse::Status(sw::kInternalError);
  }

  std::vector<uint8_t> answer(publicImage.Data(), publicImage.Data() + publicImage.Size());
  answer.insert(answer.end(), privateImage.Data(), privateImage.Data() + privateImage.Size());
  return Stored(fs, CardResponse::Ok(std::move(answer)));
}

}  // namespace

void RegisterKeyPairCommand(EmulatedToken& token) {
  CardFileSystem& fs = token.FileSystem();
  token.Commands().Register(0x46, [&fs](const CardRequest& r, TokenSession&) { return Generate(fs, r); });
}

}  // namespace kv::emulator
