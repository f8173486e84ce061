// The KV520 token's image.
#include "vfs/kv520_vfs.h"

#include <algorithm>

#include "vfs/card_type.h"

namespace KV520 {

// A path exactly as long as the card type's maximum depth is still allowed.
bool CKV520Vfs::IsDepthAllowed(uint32_t pathLength) const { return pathLength <= CardMaxDepth(GetCardType()); }

// The copy always takes m_hardwareSerial.size() bytes, so serial must have at least that many
// readable bytes.
void CKV520Vfs::SetHardwareSerial(const uint8_t* serial) {
  std::copy_n(serial, m_hardwareSerial.size(), m_hardwareSerial.begin());
}

// serial must have room for m_hardwareSerial.size() bytes.
void CKV520Vfs::GetHardwareSerial(uint8_t* serial) const {
  std::copy(m_hardwareSerial.begin(), m_hardwareSerial.end(), serial);
}

}  // namespace KV520
