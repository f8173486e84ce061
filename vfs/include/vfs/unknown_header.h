// An entry of the image tree: its ID and the link to its next sibling. Folders and files
// derive from it; a folder owns its first child, and every entry owns its next sibling, so
// a folder's child list is a singly linked chain that dies with the folder.
#pragma once

#include <cstdint>
#include <memory>

namespace KV520 {

class TreeEdit;

class CUnknownHeader {
 public:
  virtual ~CUnknownHeader();
  // TRUE for a folder, FALSE for a file.
  virtual bool IsFolder() const = 0;

  uint16_t GetId() const { return m_id; }
  // The next sibling in the parent's child list (newer entries come first); null for the last.
  CUnknownHeader* GetNext() const { return m_next.get(); }

  CUnknownHeader(const CUnknownHeader&) = delete;
  CUnknownHeader& operator=(const CUnknownHeader&) = delete;

 protected:
  CUnknownHeader(uint16_t id, std::unique_ptr<CUnknownHeader> next);

 private:
  friend class TreeEdit;
  uint16_t m_id;
  std::unique_ptr<CUnknownHeader> m_next;
};

}  // namespace KV520
