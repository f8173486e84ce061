// A folder of the image tree: its own free bytes, its child list and its two PINs.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vfs/folder_statistics.h"
#include "vfs/unknown_header.h"

namespace KV520 {

class CFolderHeader : public CUnknownHeader {
 public:
  // A folder without children. Copies the card type's PIN lengths from the two PIN
  // pointers (a null pointer gives zero bytes).
  CFolderHeader(uint16_t id, uint32_t freeSize, const uint8_t* userPin, const uint8_t* devPin, int cardType,
                std::unique_ptr<CUnknownHeader> next = nullptr);
  // A deep copy: ID, free bytes, PINs and the whole subtree. Each copied child is linked in
  // at the head, so at every level the copy lists its children in the reverse order.
  CFolderHeader(const CFolderHeader& source, std::unique_ptr<CUnknownHeader> next = nullptr);
  ~CFolderHeader() override;

  bool IsFolder() const override { return true; }

  // Bytes of the folder's allocation that neither its header nor its children use.
  uint32_t GetFreeSize() const { return m_free; }
  // The newest child, or null; walk on with GetNext.
  CUnknownHeader* GetFirstChild() const { return m_firstChild.get(); }

  // Copy the stored PIN's length of bytes in or out.
  void SetUserPin(const uint8_t* pin);
  void GetUserPin(uint8_t* pin) const;
  void SetDevPin(const uint8_t* pin);
  void GetDevPin(uint8_t* pin) const;
  uint32_t GetUserPinLength() const { return static_cast<uint32_t>(m_userPin.size()); }
  uint32_t GetDevPinLength() const { return static_cast<uint32_t>(m_devPin.size()); }

  // Walks the subtree. Figures that would pass 32 bits (never in a consistent tree) are
  // held at 0xFFFFFFFF, which no space check accepts.
  CFolderStatistics GetStatistics(int cardType) const;

 private:
  friend class TreeEdit;
  uint32_t m_free;
  std::unique_ptr<CUnknownHeader> m_firstChild;
  std::vector<uint8_t> m_userPin;
  std::vector<uint8_t> m_devPin;
};

}  // namespace KV520
