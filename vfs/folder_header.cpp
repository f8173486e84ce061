// Folders of the image tree: PINs and the deep copy.
#include "vfs/folder_header.h"

#include <algorithm>

#include "vfs/card_type.h"
#include "vfs/file_header.h"
#include "tree_edit.h"

namespace KV520 {
namespace {

// A null pin gives length zero bytes; otherwise exactly length bytes are read from pin, so the
// caller must supply that many.
std::vector<uint8_t> PinBytes(const uint8_t* pin, uint32_t length) {
  if (pin == nullptr) return std::vector<uint8_t>(length, 0);
  return std::vector<uint8_t>(pin, pin + length);
}

}  // namespace

// The PIN lengths come from the card type, not from the buffers passed in.
CFolderHeader::CFolderHeader(uint16_t id, uint32_t freeSize, const uint8_t* userPin, const uint8_t* devPin,
                             int cardType, std::unique_ptr<CUnknownHeader> next)
    : CUnknownHeader(id, std::move(next)),
      m_free(freeSize),
      m_userPin(PinBytes(userPin, CardUserPinLength(cardType))),
      m_devPin(PinBytes(devPin, CardDevPinLength(cardType))) {}

// Folder children are copied through this same constructor, so the whole subtree is duplicated;
// with children A, B, C the copy lists C, B, A and links to next as its sibling.
CFolderHeader::CFolderHeader(const CFolderHeader& source, std::unique_ptr<CUnknownHeader> next)
    : CUnknownHeader(source.GetId(), std::move(next)),
      m_free(source.m_free),
      m_userPin(source.m_userPin),
      m_devPin(source.m_devPin) {
  // Each copy goes in at the head, so the copy lists the children in reverse.
  for (const CUnknownHeader* child = source.GetFirstChild(); child != nullptr; child = child->GetNext()) {
    if (child->IsFolder()) {
      m_firstChild = std::make_unique<CFolderHeader>(static_cast<const CFolderHeader&>(*child),
                                                     std::move(m_firstChild));
    } else {
      m_firstChild =
          std::make_unique<CFileHeader>(static_cast<const CFileHeader&>(*child), std::move(m_firstChild));
    }
  }
}

CFolderHeader::~CFolderHeader() = default;

// Reads exactly as many bytes as the PIN held since construction, so pin must have at least that
// many.
void CFolderHeader::SetUserPin(const uint8_t* pin) { std::copy_n(pin, m_userPin.size(), m_userPin.begin()); }

// Writes the stored PIN's full length into pin; the caller sizes the buffer from GetUserPinLength.
void CFolderHeader::GetUserPin(uint8_t* pin) const { std::copy(m_userPin.begin(), m_userPin.end(), pin); }

// Like SetUserPin, the length is fixed by the card type given at construction.
void CFolderHeader::SetDevPin(const uint8_t* pin) { std::copy_n(pin, m_devPin.size(), m_devPin.begin()); }

void CFolderHeader::GetDevPin(uint8_t* pin) const { std::copy(m_devPin.begin(), m_devPin.end(), pin); }

}  // namespace KV520
