// PIN commands of the card OS: verify (20) and change (24) a PIN of the current
// directory. The rights they give are described in card_os_rights.h.
#include <openssl/crypto.h>

#include <vector>

#include "card_os_rights.h"
#include "emulator/emulated_token.h"
#include "vfs/card_type.h"

namespace kv::emulator {
namespace {

constexpr int kCardType = 0;

uint32_t PinLength(PinKind kind) {
  return kind == PinKind::User ? KV520::CardUserPinLength(kCardType) : KV520::CardDevPinLength(kCardType);
}

// Compares in constant time, so the time taken tells nothing about the PIN.
bool Matches(CardFileSystem& fs, PinKind kind, std::span<const uint8_t> pin) {
  std::vector<uint8_t> stored(PinLength(kind));
  if (kind == PinKind::User)
    fs.Current().GetUserPin(stored.data());
  else
    fs.Current().GetDevPin(stored.data());
  return pin.size() == stored.size() && CRYPTO_memcmp(stored.data(), pin.data(), stored.size()) == 0;
}

// Checks a presented PIN against the current directory's: 0 when it matches (its tries
// are refilled; `refilled` tells whether that changed them), else the status word to
// answer (a try used and stored, or blocked).
uint16_t Present(CardFileSystem& fs, PinKind kind, std::span<const uint8_t> pin, bool& refilled) {
  PinTries& tries = fs.Tries(kind);
  if (tries.left == 0) return sw::kPinBlocked;
  if (Matches(fs, kind, pin)) {
    refilled = tries.left != tries.limit;
    tries.left = tries.limit;
    return 0;
  }
  --tries.left;
  const uint8_t left = tries.left;
  fs.SetVerified(kind, false);
  // A used try stays used even when it cannot be stored.
  if (!fs.Commit(/*keepOnFailure=*/true)) return sw::kFileSystemError;
  return static_cast<uint16_t>(sw::kWrongPin | left);
}

// P1: 0 the user PIN, 1 the developer PIN; data: the PIN (8 or 24 bytes).
CardResponse Verify(CardFileSystem& fs, const CardRequest& request) {
  if (request.p1 > 1) return CardResponse::Status(sw::kWrongP1P2);
  const PinKind kind = request.p1 == 0 ? PinKind::User : PinKind::Developer;
  if (request.data.size() != PinLength(kind)) return CardResponse::Status(sw::kWrongDataLength);
  if (uint16_t refused = NeedFileSystem(fs)) return CardResponse::Status(refused);
  bool refilled = false;
  if (uint16_t refused = Present(fs, kind, request.data, refilled)) return CardResponse::Status(refused);
  fs.SetVerified(kind, true);
  return refilled ? Stored(fs) : CardResponse::Status(sw::kSuccess);
}

// P1: 3 the user PIN, 1 the developer PIN. Data: length, old PIN, length, new PIN, try
// count (1 to 255: the new PIN's tries).
CardResponse Change(CardFileSystem& fs, const CardRequest& request) {
  if (request.p1 != 1 && request.p1 != 3) return CardResponse::Status(sw::kWrongP1P2);
  const PinKind kind = request.p1 == 3 ? PinKind::User : PinKind::Developer;
  const uint32_t length = PinLength(kind);
  const auto data = request.data;
  if (data.size() != 2 * length + 3 || data[0] != length || data[1 + length] != length)
    return CardResponse::Status(sw::kWrongDataLength);
  const uint8_t tryCount = data[2 + 2 * length];
  if (tryCount == 0) return CardResponse::Status(sw::kIncorrectData);
  if (uint16_t refused = NeedFileSystem(fs)) return CardResponse::Status(refused);
  bool refilled = false;
  if (uint16_t refused = Present(fs, kind, data.subspan(1, length), refilled)) return CardResponse::Status(refused);

  const uint8_t* newPin = data.data() + 2 + length;
  if (kind == PinKind::User)
    fs.Current().SetUserPin(newPin);
  else
    fs.Current().SetDevPin(newPin);
  fs.Tries(kind) = {tryCount, tryCount};
  const CardResponse answer = Stored(fs);
  if (answer.sw == sw::kSuccess) fs.SetVerified(kind, true);
  return answer;
}

}  // namespace

void RegisterPinCommands(EmulatedToken& token) {
  CardFileSystem& fs = token.FileSystem();
  token.Commands().Register(0x20, [&fs](const CardRequest& r, TokenSession&) { return Verify(fs, r); });
  token.Commands().Register(0x24, [&fs](const CardRequest& r, TokenSession&) { return Change(fs, r); });
}

}  // namespace kv::emulator
