// Hue/lightness/saturation conversions in single precision, truncating at each integer.
#include "ui/hls_color.h"

#include <algorithm>

namespace kv::ui {

// Works in floats on 0..255 channels and returns each of hue, lightness and saturation scaled to
// 0..255 and truncated.
uint32_t RgbToHls(COLORREF color) {
  const float r = static_cast<float>(GetRValue(color));
  const float g = static_cast<float>(GetGValue(color));
  const float b = static_cast<float>(GetBValue(color));
  const float max = std::max({r, g, b});
  const float min = std::min({r, g, b});
  const float delta = max - min;
  const float sum = max + min;
  // Lightness is the mean of the largest and smallest channel over 255: pure red (255, 0, 0) gives
  // 255 / 510 = 0.5.
  const float lightness = sum / 510.0f;
  float hue = 0.0f;
  float saturation = 0.0f;
  if (max != min) {
    const float dr = (max - r) / delta;
    const float dg = (max - g) / delta;
    const float db = (max - b) / delta;
    // For pure red, delta and sum are both 255, so saturation is 1.
    saturation = lightness <= 0.5f ? delta / sum : delta / (510.0f - sum);
    // Each test overrides the one before when it also holds.
    if (r == max) hue = (db + 6.0f - dg) * 60.0f;
    if (g == max) hue = (dr + 2.0f - db) * 60.0f;
    if (b == max) hue = (dg + 4.0f - dr) * 60.0f;
    // Red as maximum can give up to 420 (r=255, g=128, b=0 gives about 390, so 30 after this
    // step); pure red gives exactly 360, which is kept and becomes hue byte 255.
    if (hue > 360.0f) hue -= 360.0f;
  }
  return MakeHls(static_cast<int>(hue * 255.0f / 360.0f), static_cast<int>(lightness * 255.0f),
                 static_cast<int>(saturation * 255.0f));
}

uint8_t HueToRgbComponent(float m1, float m2, float hue) {
  // A single shift each way; HlsToRgb passes hues from -120 to 480, which this brings into 0..360.
  if (hue > 360.0f) hue -= 360.0f;
  if (hue < 0.0f) hue += 360.0f;
  float value = m1;
  if (hue < 60.0f) {
    value = m1 + (m2 - m1) * hue / 60.0f;
  } else if (hue < 180.0f) {
    value = m2;
  } else if (hue < 240.0f) {
    value = m1 + (m2 - m1) * (240.0f - hue) / 60.0f;
  }
  // Hues from 240 up keep m1; the result is truncated, not rounded.
  return static_cast<uint8_t>(static_cast<int>(value * 255.0f));
}

COLORREF HlsToRgb(uint32_t hls) {
  const float h = static_cast<float>(HlsHue(hls)) * 360.0f / 255.0f;
  const float l = static_cast<float>(HlsLightness(hls)) / 255.0f;
  const float s = static_cast<float>(HlsSaturation(hls)) / 255.0f;
  // A grey returns the lightness byte unchanged.
  if (s == 0.0f) {
    const int grey = HlsLightness(hls);
    return RGB(grey, grey, grey);
  }
  // m2 is the brightest channel's level and m1 the darkest's.
  const float m2 = l <= 0.5f ? l + l * s : l + s - l * s;
  const float m1 = 2.0f * l - m2;
  return RGB(HueToRgbComponent(m1, m2, h + 120.0f), HueToRgbComponent(m1, m2, h),
             HueToRgbComponent(m1, m2, h - 120.0f));
}

namespace {

// Moves a byte toward 255 (positive percent) or toward 0 (negative percent).
int AdjustByte(int value, int percent) {
  // Value 100 at +50 gives 100 + 155 * 50 / 100 = 177; +100 reaches 255.
  if (percent > 0) return value + (255 - value) * percent / 100;
  // Value 100 at -50 gives 50; -100 gives 0.
  if (percent < 0) return value * (percent + 100) / 100;
  return value;
}

}  // namespace

COLORREF AdjustHls(COLORREF color, int lightnessPercent, int saturationPercent) {
  const uint32_t hls = RgbToHls(color);
  return HlsToRgb(MakeHls(HlsHue(hls), AdjustByte(HlsLightness(hls), lightnessPercent),
                          AdjustByte(HlsSaturation(hls), saturationPercent)));
}

}  // namespace kv::ui
