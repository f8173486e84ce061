// Colours as the controls store them (red in the low byte, then green, then blue) and
// their arithmetic in hue/lightness/saturation space. Every step is single precision and
// every conversion to an integer truncates toward zero, so results match the controls'
// colour tables to the unit (a round trip is therefore not always exact).
#pragma once

#include <cstdint>

namespace kv::ui {

using COLORREF = uint32_t;

// CLR_NONE: no colour (a hollow brush); CLR_DEFAULT: leave the colour as it is.
inline constexpr COLORREF CLR_NONE = 0xFFFFFFFFu;
inline constexpr COLORREF CLR_DEFAULT = 0xFF000000u;

constexpr COLORREF RGB(int r, int g, int b) {
  return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF c) { return static_cast<int>(c & 0xFF); }
constexpr int GetGValue(COLORREF c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int GetBValue(COLORREF c) { return static_cast<int>((c >> 16) & 0xFF); }

// Packed HLS value: hue in bits 0-7 (0-255 for 0-360 degrees), lightness in bits 8-15,
// saturation in bits 16-23.
constexpr uint32_t MakeHls(int hue, int lightness, int saturation) {
  return static_cast<uint32_t>((hue & 0xFF) | ((lightness & 0xFF) << 8) | ((saturation & 0xFF) << 16));
}
constexpr int HlsHue(uint32_t hls) { return static_cast<int>(hls & 0xFF); }
constexpr int HlsLightness(uint32_t hls) { return static_cast<int>((hls >> 8) & 0xFF); }
constexpr int HlsSaturation(uint32_t hls) { return static_cast<int>((hls >> 16) & 0xFF); }

uint32_t RgbToHls(COLORREF color);
COLORREF HlsToRgb(uint32_t hls);
// One colour byte from the two HLS magnitudes and a hue in degrees.
uint8_t HueToRgbComponent(float m1, float m2, float hue);
// The colour made lighter (positive) or darker (negative) and more or less saturated;
// both percentages run from -100 to 100.
COLORREF AdjustHls(COLORREF color, int lightnessPercent, int saturationPercent);

}  // namespace kv::ui
