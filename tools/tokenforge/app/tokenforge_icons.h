// Tokenforge's icons, drawn from the SVG files built into the program.
#pragma once

#include <QIcon>

namespace kv::tokenforge {

enum class TokenforgeIconId {
  Main,          // 128: the program
  PageInit,      // 130
  PagePin,       // 131
  PageRsaKey,    // 133
  PageHardware,  // 135
  PageDownload,  // 136
  PageRun,       // 137
};

// The icon at `size` pixels (the system icon size when 0).
QIcon TokenforgeIcon(TokenforgeIconId id, int size = 0);

}  // namespace kv::tokenforge
