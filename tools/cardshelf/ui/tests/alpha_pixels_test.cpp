// Hot and disabled images derived from a fixture row, at 24 and 32 bits per pixel, and
// the choice of list depth and fetch format.
#include <gtest/gtest.h>

#include "ui/alpha_pixels.h"

namespace kv::ui {
namespace {

constexpr uint32_t kMask = 0xFFC0C0C0u;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kGrey64 = 0xFF404040u;
constexpr uint32_t kMid = 0x80808080u;  // 128 in every channel, half transparent

PixelStrip Row(int bitsPerPixel) { return {5, 1, bitsPerPixel, {kMask, kBlack, kWhite, kGrey64, kMid}}; }

TEST(AlphaPixels, TwentyFourBitsKeepTheMaskColourTransparentEverywhere) {
  const DerivedImages d = DeriveImages(Row(24));
  EXPECT_EQ(d.normal.argb, Row(24).argb);
  EXPECT_EQ(d.hot.argb[0], kMask);
  EXPECT_EQ(d.disabled.argb[0], kMask);
  EXPECT_EQ(d.hot.argb[1], kBlack);
  EXPECT_EQ(d.disabled.argb[1], kBlack);
  EXPECT_EQ(d.hot.argb[2], kWhite);
  EXPECT_EQ(d.disabled.argb[2], kWhite);
  EXPECT_EQ(d.disabled.argb[3], 0xFF7F7F7Fu);  // pow(64/255, 0.5) x 255 = 127.7
  EXPECT_EQ(d.hot.argb[4], 0x80616161u);       // 128 -> 97
}

TEST(AlphaPixels, ThirtyTwoBitsTransformEveryPixelAndKeepAlpha) {
  const DerivedImages d = DeriveImages(Row(32));
  EXPECT_NE(d.hot.argb[0], kMask);  // the mask colour is an ordinary colour here
  EXPECT_EQ(d.disabled.argb[4] >> 24, 0x80u);
  EXPECT_EQ(d.hot.argb[4], 0x80616161u);
  EXPECT_EQ(d.disabled.argb[3], 0xFF7F7F7Fu);
}

TEST(AlphaPixels, DisabledGreyWeighsTheChannels) {
  // Pure red: g = 0.299 x 255 = 76.2; pow(76.2/255, 0.5) x 255 = 139.4.
  EXPECT_EQ(DisabledPixel(0xFFFF0000u), 0xFF8B8B8Bu);
  EXPECT_EQ(HotPixel(0xFF00FF80u), 0xFF00FF61u);
}

TEST(AlphaPixels, ListDepthAndFetchFormat) {
  EXPECT_EQ(ListColorFlag(1, 6), ILC_COLOR32);
  EXPECT_EQ(ListColorFlag(1, 5), ILC_COLOR24);
  EXPECT_EQ(ListColorFlag(0, 6), ILC_COLOR4);
  EXPECT_EQ(ListColorFlag(2, 6), ILC_COLOR4);
  EXPECT_EQ(FetchBitsPerPixel(ILC_COLOR32, 32), 32);
  EXPECT_EQ(FetchBitsPerPixel(ILC_COLOR32, 4), 24);  // no alpha channel: mask colour instead
  EXPECT_EQ(FetchBitsPerPixel(ILC_COLOR24, 32), 24); // a 24-bit list drops the alpha channel
}

}  // namespace
}  // namespace kv::ui
