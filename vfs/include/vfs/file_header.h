// A file of the image tree: its type, size and data.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vfs/unknown_header.h"

namespace KV520 {

// File types of the token (the access bits of each are in the card type table).
enum : uint8_t {
  FILE_TYPE_EXE = 0,
  FILE_TYPE_DATA = 1,
  FILE_TYPE_RSA_PUBLIC = 2,
  FILE_TYPE_RSA_PRIVATE = 3,
  FILE_TYPE_INTERNAL_EXE = 4,
};

class CFileHeader : public CUnknownHeader {
 public:
  // A new file of `size` zero bytes linked in front of `next`.
  CFileHeader(uint16_t id, uint8_t type, uint32_t size, std::unique_ptr<CUnknownHeader> next = nullptr);
  // A copy of ID, type, size and data; the caller gives the copy's next link.
  CFileHeader(const CFileHeader& source, std::unique_ptr<CUnknownHeader> next = nullptr);

  bool IsFolder() const override { return false; }

  uint8_t GetType() const { return m_type; }
  uint32_t GetSize() const { return static_cast<uint32_t>(m_data.size()); }
  // The file's GetSize() bytes, writable.
  uint8_t* GetData() { return m_data.data(); }
  const uint8_t* GetData() const { return m_data.data(); }
  // The card type's access byte of this file's type (read bit 1, write bit 2).
  uint8_t GetAccess(int cardType) const;

 private:
  friend class TreeEdit;
  uint8_t m_type;
  std::vector<uint8_t> m_data;
};

}  // namespace KV520
