// The abstract tree entry.
#include "vfs/unknown_header.h"

namespace KV520 {

CUnknownHeader::CUnknownHeader(uint16_t id, std::unique_ptr<CUnknownHeader> next)
    : m_id(id), m_next(std::move(next)) {}

CUnknownHeader::~CUnknownHeader() {
  // Free the sibling chain in a loop: each sibling is deleted with its next link already
  // taken away, so a long list never recurses.
  std::unique_ptr<CUnknownHeader> sibling = std::move(m_next);
  while (sibling) sibling = std::move(sibling->m_next);
}

}  // namespace KV520
