// Colour arithmetic against the controls' colour tables: the packed HLS values of the
// primaries, the truncating round trip, every grey, and the adjusted menu colours.
#include <gtest/gtest.h>

#include "ui/hls_color.h"

namespace kv::ui {
namespace {

TEST(HlsColor, PrimariesPackHueLightnessSaturation) {
  EXPECT_EQ(RgbToHls(RGB(255, 0, 0)), 0xFF7FFFu);  // 360 degrees is not reduced
  EXPECT_EQ(RgbToHls(RGB(0, 255, 0)), 0xFF7F55u);
  EXPECT_EQ(RgbToHls(RGB(0, 0, 255)), 0xFF7FAAu);
}

TEST(HlsColor, EveryGreyHasNoHueOrSaturationAndComesBack) {
  for (int level = 0; level <= 255; ++level) {
    const COLORREF grey = RGB(level, level, level);
    EXPECT_EQ(RgbToHls(grey), MakeHls(0, level, 0)) << level;
    EXPECT_EQ(HlsToRgb(RgbToHls(grey)), grey) << level;
    EXPECT_EQ(AdjustHls(grey, 0, 0), grey) << level;
  }
}

TEST(HlsColor, TruncationMakesPureRedComeBackDarker) {
  EXPECT_EQ(HlsToRgb(0xFF7FFF), RGB(254, 0, 0));
  EXPECT_EQ(AdjustHls(RGB(255, 0, 0), 0, 0), RGB(254, 0, 0));
}

TEST(HlsColor, HueComponentWrapsAndFollowsTheRamp) {
  EXPECT_EQ(HueToRgbComponent(0.0f, 1.0f, 480.0f), 255);  // 480 wraps to 120: m2
  EXPECT_EQ(HueToRgbComponent(0.0f, 1.0f, -60.0f), 0);    // 300: m1
  EXPECT_EQ(HueToRgbComponent(0.0f, 1.0f, 30.0f), 127);   // half way up the ramp
  EXPECT_EQ(HueToRgbComponent(0.0f, 1.0f, 210.0f), 127);  // half way down
}

struct AdjustCase {
  COLORREF in;
  int lightness, saturation;
  COLORREF out;
};

TEST(HlsColor, AdjustGivesTheMenuColours) {
  const AdjustCase cases[] = {
      {RGB(22, 22, 43), 60, 0, RGB(136, 136, 193)},     // popup strip
      {RGB(231, 241, 251), 75, 0, RGB(248, 251, 253)},  // popup item
      {RGB(150, 150, 200), -18, 0, RGB(108, 108, 177)}, // separator
      {RGB(10, 36, 106), 70, -57, RGB(173, 185, 216)},  // selected fill
      {RGB(10, 36, 106), 50, -66, RGB(128, 144, 183)},  // image shadow
      {RGB(90, 90, 90), 100, 0, RGB(255, 255, 255)},
      {RGB(90, 20, 200), -100, 0, RGB(0, 0, 0)},
  };
  for (const AdjustCase& c : cases) {
    EXPECT_EQ(AdjustHls(c.in, c.lightness, c.saturation), c.out)
        << std::hex << c.in << " " << std::dec << c.lightness << "," << c.saturation;
  }
  // A coloured lightness of 255 comes back as white to within the truncation of one unit.
  const COLORREF light = AdjustHls(RGB(90, 20, 200), 100, 0);
  EXPECT_GE(GetRValue(light), 254);
  EXPECT_GE(GetGValue(light), 254);
  EXPECT_GE(GetBValue(light), 254);
}

}  // namespace
}  // namespace kv::ui
