// Generating an RSA key pair into a public-key and a private-key file of the image.
#include "vfs/card_type.h"
#include "vfs/key_file.h"
#include "vfs/key_file_image.h"
#include "vfs/rsa_key_generation.h"
#include "vfs/virtual_file_system.h"

namespace KV520 {
namespace {

constexpr uint32_t kExponentLength = 4;

}  // namespace

VfsResult CVirtualFileSystem::GenerateRsaKeyPair(uint16_t publicId, uint16_t privateId, uint32_t bits) {
  if (!CardIsRsaBitsAllowed(m_cardType, bits)) return VFS_E_INVALID_LENGTH;
  const uint32_t modulusLength = bits / 8;
  const uint32_t halfLength = modulusLength / 2;

  CFileHeader* publicFile = nullptr;
  VfsResult result = CreateOrOpenFile(publicId, FILE_TYPE_RSA_PUBLIC,
                                      PublicKeyFileSize(modulusLength, kExponentLength), &publicFile);
  if (result != VFS_OK) return result;
  CFileHeader* privateFile = nullptr;
  result = CreateOrOpenFile(privateId, FILE_TYPE_RSA_PRIVATE, PrivateKeyFileSize(halfLength), &privateFile);
  if (result != VFS_OK) return result;

  // Only a broken crypto library fails here; its answer names the RSA failure.
  const PkeyPtr key = GenerateCheckedRsaKey(bits, kRsaPublicExponent);
  if (!key) return VFS_E_RSA_CRYPT;
  const PublicKeyFileImage publicImage(key.get(), modulusLength, kExponentLength);
  const PrivateKeyFileImage privateImage(key.get(), halfLength);
  if (!publicImage.IsValid() || !privateImage.IsValid()) return VFS_E_RSA_CRYPT;

  result = WriteFileData(publicFile, 0, publicImage.Size(), publicImage.Data(), AllowWrite);
  if (result != VFS_OK) return result;
  return WriteFileData(privateFile, 0, privateImage.Size(), privateImage.Data(), AllowWrite);
}

}  // namespace KV520
