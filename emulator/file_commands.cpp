// File commands of the card OS: create a file (E1), write a piece of it (D6) and a file's
// information (CE), in the current directory.
#include "card_os_rights.h"
#include "emulator/emulated_token.h"

namespace kv::emulator {
namespace {

uint16_t FileIdOf(const CardRequest& request) { return static_cast<uint16_t>(request.p1 | request.p2 << 8); }

// Data: ID (2), size (2), type (1). The type must be one of the card's file types.
CardResponse Create(CardFileSystem& fs, const CardRequest& request) {
  if (request.data.size() != 5) return CardResponse::Status(sw::kWrongDataLength);
  if (uint16_t refused = NeedVerified(fs, PinKind::Developer)) return CardResponse::Status(refused);
  const uint16_t id = Le16(request.data, 0);
  KV520::CKV520Vfs& image = fs.Image();
  switch (image.NewFile(id, request.data[4], Le16(request.data, 2))) {
    case KV520::VFS_OK:
      return Stored(fs);
    case KV520::VFS_E_INVALID_PARAMETER:
      return CardResponse::Status(sw::kIncorrectData);
    case KV520::VFS_E_EXISTS:
      return CardResponse::Status(image.FindFolder(id) ? sw::kDirectoryExists : sw::kFileExists);
    case KV520::VFS_E_NO_SPACE:
      return CardResponse::Status(sw::kNoSpace);
    default:
      return CardResponse::Status(sw::kInternalError);
  }
}

// P1 P2: the file's ID. Data: offset (2), n (2), then n bytes, which must lie inside the
// file. Every file type can be written from outside (programs and keys are downloaded
// this way).
CardResponse Write(CardFileSystem& fs, const CardRequest& request) {
  if (request.data.size() < 4 || request.data.size() != 4u + Le16(request.data, 2))
    return CardResponse::Status(sw::kWrongDataLength);
  if (uint16_t refused = NeedVerified(fs, PinKind::Developer)) return CardResponse::Status(refused);
  KV520::CFileHeader* file = fs.Image().FindFile(FileIdOf(request));
  if (file == nullptr) return CardResponse::Status(sw::kFileNotFound);
  const auto bytes = request.data.subspan(4);
  switch (fs.Image().WriteFileData(file, Le16(request.data, 0), static_cast<uint32_t>(bytes.size()), bytes.data(),
                                   KV520::AllowWrite)) {
    case KV520::VFS_OK:
      return Stored(fs);
    case KV520::VFS_E_OUT_OF_RANGE:
      return CardResponse::Status(sw::kOffsetBeyond);
    default:
      return CardResponse::Status(sw::kInternalError);
  }
}

// P1 P2: the file's ID. Answers its size (2, little-endian) and type (1).
CardResponse Information(CardFileSystem& fs, const CardRequest& request) {
  if (uint16_t refused = NeedFileSystem(fs)) return CardResponse::Status(refused);
  const KV520::CFileHeader* file = fs.Image().FindFile(FileIdOf(request));
  if (file == nullptr) return CardResponse::Status(sw::kFileNotFound);
  const uint32_t size = file->GetSize();
  return CardResponse::Ok({static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8), file->GetType()});
}

}  // namespace

void RegisterFileCommands(EmulatedToken& token) {
  CardFileSystem& fs = token.FileSystem();
  token.Commands().Register(0xE1, [&fs](const CardRequest& r, TokenSession&) { return Create(fs, r); });
  token.Commands().Register(0xD6, [&fs](const CardRequest& r, TokenSession&) { return Write(fs, r); });
  token.Commands().Register(0xCE, [&fs](const CardRequest& r, TokenSession&) { return Information(fs, r); });
}

}  // namespace kv::emulator
