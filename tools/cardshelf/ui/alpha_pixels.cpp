// Hot and disabled images of the alpha image list, pixel by pixel.
#include "ui/alpha_pixels.h"

#include <cmath>

namespace kv::ui {

namespace {

constexpr uint32_t Channel(uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }

uint32_t Recompose(uint32_t argb, uint32_t r, uint32_t g, uint32_t b) {
  return (argb & 0xFF000000u) | (r << 16) | (g << 8) | b;
}

bool IsMaskColor(uint32_t argb) {
  return (argb & 0x00FFFFFFu) == ((192u << 16) | (192u << 8) | 192u);
}

uint32_t HotChannel(uint32_t c) {
  // Gamma 1.4 darkens the middle tones: 128 becomes about 97, while 0 and 255 stay put.
  return static_cast<uint32_t>(std::pow(static_cast<double>(c) / 255.0, 1.4) * 255.0);
}

}  // namespace

int ListColorFlag(int alphaMode, int commonControlsMajor) {
  // Any mode other than 1 gets ILC_COLOR4. Mode 1 gets ILC_COLOR32 with a major version of 6 or
  // more and ILC_COLOR24 below that.
  if (alphaMode != 1) return ILC_COLOR4;
  return commonControlsMajor >= 6 ? ILC_COLOR32 : ILC_COLOR24;
}

int FetchBitsPerPixel(int listColorFlag, int bitmapBitsPerPixel) {
  return listColorFlag == ILC_COLOR32 && bitmapBitsPerPixel == 32 ? 32 : 24;
}

uint32_t DisabledPixel(uint32_t argb) {
  // The weighted grey is then brightened by a square root: a grey of 64 becomes 127. Alpha is kept
  // by Recompose.
  const double grey = 0.299 * Channel(argb, 16) + 0.587 * Channel(argb, 8) + 0.114 * Channel(argb, 0);
  const auto v = static_cast<uint32_t>(std::pow(grey / 255.0, 0.5) * 255.0);
  return Recompose(argb, v, v, v);
}

uint32_t HotPixel(uint32_t argb) {
  return Recompose(argb, HotChannel(Channel(argb, 16)), HotChannel(Channel(argb, 8)), HotChannel(Channel(argb, 0)));
}

DerivedImages DeriveImages(const PixelStrip& fetched) {
  DerivedImages out{fetched, fetched, fetched};
  const bool maskKept = fetched.bitsPerPixel != 32;
  for (size_t i = 0; i < fetched.argb.size(); ++i) {
    const uint32_t pixel = fetched.argb[i];
    // Mask pixels stay unchanged in both derived strips so that Append still keys them out to
    // transparent.
    if (maskKept && IsMaskColor(pixel)) continue;
    out.hot.argb[i] = HotPixel(pixel);
    out.disabled.argb[i] = DisabledPixel(pixel);
  }
  return out;
}

}  // namespace kv::ui
