// The pixel arithmetic of the alpha image list: from one strip of button images it
// derives the hot set (each channel darkened by a power curve) and the disabled set
// (a brightened grey), and decides how deep the lists are and how the strip is fetched.
// No window system here; CAlphaImageList moves the pixels in and out of Qt images.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/hls_color.h"

namespace kv::ui {

// The lists' colour flag: 4 plain (a mask colour, no derived sets), 24 or 32 alpha mode.
inline constexpr int ILC_COLOR4 = 4;
inline constexpr int ILC_COLOR24 = 24;
inline constexpr int ILC_COLOR32 = 32;
// The colour that is transparent in 24-bit and plain lists.
inline constexpr COLORREF kMaskColor = RGB(192, 192, 192);

// Alpha mode 1 asks for alpha images: 32-bit lists when the drawing library can show an
// alpha channel (common controls 6 or later), else 24-bit. Any other mode is plain.
int ListColorFlag(int alphaMode, int commonControlsMajor);

// Bits per pixel the strip is fetched at: 32 only when the lists are 32-bit and the
// bitmap itself carries 32 bits per pixel; otherwise 24 (the alpha channel is dropped).
int FetchBitsPerPixel(int listColorFlag, int bitmapBitsPerPixel);

// A strip of pixels as 0xAARRGGBB values, row by row.
struct PixelStrip {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 24;  // 24: alpha is ignored and the mask colour is transparent
  std::vector<uint32_t> argb;
};

// One pixel of the disabled image: g = 0.299 r + 0.587 g + 0.114 b, brightened to
// pow(g / 255, 0.5) x 255 and truncated, in all three channels; the alpha byte stays.
uint32_t DisabledPixel(uint32_t argb);
// One pixel of the hot image: each channel c becomes pow(c / 255, 1.4) x 255, truncated.
uint32_t HotPixel(uint32_t argb);

struct DerivedImages {
  PixelStrip normal, hot, disabled;
};

// The three images of a fetched strip. At 24 bits a pixel of the mask colour keeps that
// colour in every image (it stays transparent); at 32 bits every pixel keeps its alpha.
DerivedImages DeriveImages(const PixelStrip& fetched);

}  // namespace kv::ui
