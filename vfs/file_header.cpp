// Files of the image tree.
#include "vfs/file_header.h"

#include "vfs/card_type.h"

namespace KV520 {

// The data starts as size zero bytes, and next becomes the new file's sibling link.
CFileHeader::CFileHeader(uint16_t id, uint8_t type, uint32_t size, std::unique_ptr<CUnknownHeader> next)
    : CUnknownHeader(id, std::move(next)), m_type(type), m_data(size, 0) {}

// Copies the ID, type and data but not the source's sibling; the copy links to next instead.
CFileHeader::CFileHeader(const CFileHeader& source, std::unique_ptr<CUnknownHeader> next)
    : CUnknownHeader(source.GetId(), std::move(next)), m_type(source.m_type), m_data(source.m_data) {}

uint8_t CFileHeader::GetAccess(int cardType) const { return CardFileAccess(cardType, m_type); }

}  // namespace KV520
