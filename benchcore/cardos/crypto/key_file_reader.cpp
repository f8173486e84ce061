// The key-file parsers. An item is a 4-byte head (tag 16-bit little-endian, value length
// 16-bit big-endian) followed by the value; see vfs/key_file.h.
#include "key_file_reader.h"

#include "vfs/card_type.h"
#include "vfs/key_file.h"

namespace {

// Walks the items of a file from its start.
class ItemCursor {
 public:
  // The cursor only moves forward from the file's first byte, one item per Next call, so each
  // parser must ask for the items in the order the file holds them.
  explicit ItemCursor(std::span<const uint8_t> file) : m_rest(file) {}

  // The value of the next item, which must carry `tag` and fit in what is left.
  KeyItemValue Next(uint16_t tag) {
    // An empty file, or one that ends where another item is expected, fails here as truncated
    // before any tag is looked at.
    if (m_rest.size() < KV520::kKeyItemHeadSize) throw tlv_exception(tlv_exception::ITEM_TRUNCATED);
    // Tag bytes 01 00 give tag 1 (little-endian), while length bytes 00 40 give 64 (big-endian).
    const uint16_t itemTag = static_cast<uint16_t>(m_rest[0] | m_rest[1] << 8);
    const size_t length = static_cast<size_t>(m_rest[2] << 8 | m_rest[3]);
    // The head check above keeps this subtraction from wrapping. With 68 bytes left and a length
    // of 64, 64 <= 64 passes. Truncation is tested before the tag, so a short item with the wrong
    // tag reports ITEM_TRUNCATED.
    if (m_rest.size() - KV520::kKeyItemHeadSize < length) throw tlv_exception(tlv_exception::ITEM_TRUNCATED);
    if (itemTag != tag) throw tlv_exception(tlv_exception::WRONG_TAG);
    const KeyItemValue value = m_rest.subspan(KV520::kKeyItemHeadSize, length);
    // Nothing checks what remains after the last item a parser asks for, so trailing bytes are
    // ignored.
    m_rest = m_rest.subspan(KV520::kKeyItemHeadSize + length);
    return value;
  }

 private:
  std::span<const uint8_t> m_rest;
};

// The bit count is derived from a byte length by the caller; the card type decides which counts
// pass.
void RequireAllowedBits(int cardType, size_t bits) {
  if (!KV520::CardIsRsaBitsAllowed(cardType, static_cast<uint32_t>(bits))) {
    throw tlv_exception(tlv_exception::KEY_SIZE_NOT_ALLOWED);
  }
}

}  // namespace

// Any code outside the five cases gets the generic text.
const char* tlv_exception::what() const noexcept {
  switch (m_code) {
    case ITEM_TRUNCATED: return "key file item truncated";
    case WRONG_TAG: return "key file item has the wrong tag";
    case EXPONENT_LENGTH: return "public exponent is not 1 to 4 bytes long";
    case KEY_SIZE_NOT_ALLOWED: return "key size not allowed for the card type";
    case UNEQUAL_LENGTHS: return "key components of unequal length";
  }
  return "key file malformed";
}

// The modulus size is judged before the exponent is read, so a disallowed size (128 bytes = 1024
// bits) is reported even when the exponent item is missing.
PublicKeyItems ParsePublicKeyFile(std::span<const uint8_t> file, int cardType) {
  ItemCursor cursor(file);
  PublicKeyItems items;
  items.modulus = cursor.Next(KV520::kKeyItemTagOther);
  RequireAllowedBits(cardType, items.modulus.size() * 8);
  items.exponent = cursor.Next(KV520::kKeyItemTagOther);
  if (items.exponent.empty() || items.exponent.size() > 4) throw tlv_exception(tlv_exception::EXPONENT_LENGTH);
  return items;
}

// p is half the modulus, so its byte length times 16 gives the key bits: a 64-byte p names a
// 1024-bit key. Equal lengths are compared only after all five items are read, so a truncated or
// mistagged later item is reported first.
CrtKeyItems ParseCrtPrivateKeyFile(std::span<const uint8_t> file, int cardType) {
  ItemCursor cursor(file);
  CrtKeyItems items;
  items.p = cursor.Next(KV520::kKeyItemTagFirstPrivate);
  RequireAllowedBits(cardType, items.p.size() * 16);
  items.q = cursor.Next(KV520::kKeyItemTagOther);
  items.dmp1 = cursor.Next(KV520::kKeyItemTagOther);
  items.dmq1 = cursor.Next(KV520::kKeyItemTagOther);
  items.iqmp = cursor.Next(KV520::kKeyItemTagOther);
  for (const KeyItemValue& other : {items.q, items.dmp1, items.dmq1, items.iqmp}) {
    if (other.size() != items.p.size()) throw tlv_exception(tlv_exception::UNEQUAL_LENGTHS);
  }
  return items;
}

// The private exponent must be exactly as long as the modulus, so a shorter one stored without
// leading zero bytes is refused with UNEQUAL_LENGTHS.
ExponentKeyItems ParseExponentPrivateKeyFile(std::span<const uint8_t> file, int cardType) {
  ItemCursor cursor(file);
  ExponentKeyItems items;
  items.modulus = cursor.Next(KV520::kKeyItemTagOther);
  RequireAllowedBits(cardType, items.modulus.size() * 8);
  items.exponent = cursor.Next(KV520::kKeyItemTagOther);
  if (items.exponent.size() != items.modulus.size()) throw tlv_exception(tlv_exception::UNEQUAL_LENGTHS);
  return items;
}
