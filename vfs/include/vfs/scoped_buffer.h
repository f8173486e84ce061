// Owner of one heap byte buffer, freed with it.
#pragma once

#include <cstdint>
#include <vector>

namespace KV520 {

using ScopedBuffer = std::vector<uint8_t>;

}  // namespace KV520
