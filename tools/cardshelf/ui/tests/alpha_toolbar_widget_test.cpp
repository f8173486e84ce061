// CAlphaImageList and CAlphaToolBar on Qt's offscreen platform: the three image sets of a
// strip (mask colour, alpha, hot and disabled pixels), plain mode's etched disabled
// images, and a toolbar built from a description and its bitmap, bad ones refused.
#include <QApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QToolButton>

#include <gtest/gtest.h>

#include "ui/alpha_toolbar.h"
#include "ui/draw.h"
#include "ui/toolbar_resource.h"

namespace kv::ui {
namespace {

// A strip of two 4 x 2 images without alpha: image 0 is the mask colour, black, white and
// grey 64 on its first row, (128, 128, 128) below; image 1 is plain red.
QImage OpaqueStrip() {
  QImage strip(8, 2, QImage::Format_RGB32);
  strip.fill(QColor(128, 128, 128));
  strip.setPixelColor(0, 0, QColor(192, 192, 192));
  strip.setPixelColor(1, 0, Qt::black);
  strip.setPixelColor(2, 0, Qt::white);
  strip.setPixelColor(3, 0, QColor(64, 64, 64));
  for (int x = 4; x < 8; ++x) {
    for (int y = 0; y < 2; ++y) strip.setPixelColor(x, y, Qt::red);
  }
  return strip;
}

TEST(AlphaImageList, OpaqueStripKeepsTheMaskTransparentInEverySet) {
  CAlphaImageList list;
  EXPECT_FALSE(list.LoadAlphaBitmap(OpaqueStrip()));  // before Create
  ASSERT_TRUE(list.Create(4, 2, 1, 0));
  EXPECT_EQ(list.ColorFlag(), ILC_COLOR32);
  ASSERT_TRUE(list.LoadAlphaBitmap(OpaqueStrip()));
  EXPECT_EQ(list.Count(), 2);
  const QImage& normal = list.GetImageList(kNormalImage)->images[0];
  const QImage& hot = list.GetImageList(kHotImage)->images[0];
  const QImage& disabled = list.GetImageList(kDisabledImage)->images[0];
  for (const QImage* image : {&normal, &hot, &disabled}) {
    EXPECT_EQ(qAlpha(image->pixel(0, 0)), 0);
    EXPECT_EQ(image->pixel(1, 0), qRgb(0, 0, 0));
    EXPECT_EQ(image->pixel(2, 0), qRgb(255, 255, 255));
  }
  EXPECT_EQ(disabled.pixel(3, 0), qRgb(127, 127, 127));
  EXPECT_EQ(hot.pixel(0, 1), qRgb(97, 97, 97));
  EXPECT_EQ(list.GetImageList(3), nullptr);
  ASSERT_TRUE(list.LoadAlphaBitmap(OpaqueStrip()));  // appends
  EXPECT_EQ(list.Count(), 4);
}

TEST(AlphaImageList, AlphaStripKeepsItsAlpha) {
  QImage strip(4, 2, QImage::Format_ARGB32);
  strip.fill(qRgba(192, 192, 192, 200));
  CAlphaImageList list;
  ASSERT_TRUE(list.Create(4, 2, 1, 0));
  ASSERT_TRUE(list.LoadAlphaBitmap(strip));
  const QImage& hot = list.GetImageList(kHotImage)->images[0];
  EXPECT_EQ(qAlpha(hot.pixel(0, 0)), 200);  // the mask colour is a colour at 32 bits
  EXPECT_NE(qRed(hot.pixel(0, 0)), 192);
}

TEST(AlphaImageList, PlainModeDrawsDisabledImagesEtched) {
  CAlphaImageList list;
  QImage canvas(8, 8, QImage::Format_RGB32);
  QPainter painter(&canvas);
  EXPECT_FALSE(list.Draw(&painter, 0, 0, 0, 0));  // before Create
  ASSERT_TRUE(list.Create(4, 2, 0, 0));
  ASSERT_TRUE(list.LoadAlphaBitmap(OpaqueStrip()));
  EXPECT_EQ(list.ColorFlag(), ILC_COLOR4);
  EXPECT_EQ(list.GetImageList(kHotImage), nullptr);
  EXPECT_EQ(list.GetImageList(kDisabledImage), nullptr);
  EXPECT_FALSE(list.Draw(&painter, 0, 0, 3, 0));
  EXPECT_FALSE(list.Draw(&painter, 0, 0, 0, 2));
  canvas.fill(Qt::white);
  ASSERT_TRUE(list.Draw(&painter, 2, 2, kDisabledImage, 0));
  painter.end();
  // The black pixel (1, 0) is shadow at its place and highlight one lower right, where
  // the white pixel above it left the canvas alone.
  EXPECT_EQ(canvas.pixel(3, 2), ToQColor(GetSysColor(COLOR_BTNSHADOW)).rgb());
  EXPECT_EQ(canvas.pixel(4, 3), ToQColor(GetSysColor(COLOR_BTNHIGHLIGHT)).rgb());
  EXPECT_EQ(canvas.pixel(4, 2), qRgb(255, 255, 255));
}

std::vector<uint8_t> Description(std::vector<unsigned> ids, int w = 32, int h = 31) {
  return BuildToolbarResource(ToolbarResource{w, h, std::move(ids)});
}

TEST(AlphaToolBar, TwentyOneItemsGiveFifteenButtonsOfTheImagesPlusMargins) {
  // The image manager's layout: 21 items of which 6 are separators.
  const std::vector<unsigned> ids = {100, 101, 102, 0,   103, 0,   104, 105, 106, 0,  107,
                                     108, 0,   109, 110, 0,   111, 112, 113, 0,   114};
  QImage strip(480, 31, QImage::Format_Indexed8);
  strip.setColorTable({qRgb(192, 192, 192), qRgb(0, 0, 128)});
  strip.fill(1);
  CAlphaToolBar bar;
  ASSERT_TRUE(bar.Create(nullptr, AFX_IDW_TOOLBAR));
  ASSERT_TRUE(bar.LoadToolBar(Description(ids), strip, 1)) << bar.LastError();
  for (int kind : {kNormalImage, kHotImage, kDisabledImage}) {
    EXPECT_EQ(bar.ImageList().GetImageList(kind)->images.size(), 15u);
  }
  auto* button = qobject_cast<QToolButton*>(bar.widgetForAction(bar.ButtonForCommand(100)));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->size(), QSize(40, 38));
  EXPECT_EQ(bar.iconSize(), QSize(32, 31));
  bar.SetSizes(QSize(42, 40), QSize(32, 32));
  EXPECT_EQ(button->size(), QSize(42, 40));

  // The icon's modes are the image list's sets.
  const QIcon icon = bar.ButtonForCommand(100)->icon();
  const QImage hot = icon.pixmap(QSize(32, 31), 1.0, QIcon::Active).toImage();
  EXPECT_EQ(hot.pixelColor(5, 5).rgb(), bar.ImageList().GetImageList(kHotImage)->images[0].pixel(5, 5));

  QSignalSpy spy(&bar, &CAlphaToolBar::commandTriggered);
  bar.ButtonForCommand(101)->trigger();
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).toUInt(), 101u);
}

TEST(AlphaToolBar, BadDescriptionsAndBitmapsAreRefused) {
  QImage strip(64, 16, QImage::Format_RGB32);
  strip.fill(Qt::blue);
  struct Case {
    const char* what;
    std::vector<uint8_t> description;
    QImage bitmap;
    const char* reason;
  };
  const Case cases[] = {
      {"truncated", {1, 0, 16, 0}, strip, "shorter"},
      {"version", {3, 0, 16, 0, 16, 0, 0, 0}, strip, "version 3"},
      {"no bitmap", Description({1, 2}, 16, 16), QImage(), "cannot be read"},
      {"too few images", Description({1, 2, 3, 4, 5}, 16, 16), strip, "holds 4 images for 5 buttons"},
      {"bitmap too low", Description({1}, 16, 32), strip, "cannot be read"},
  };
  for (const Case& c : cases) {
    CAlphaToolBar bar;
    EXPECT_FALSE(bar.LoadToolBar(c.description, c.bitmap, 1)) << c.what;
    EXPECT_NE(bar.LastError().find(c.reason), std::string::npos) << c.what << ": " << bar.LastError();
    EXPECT_TRUE(bar.actions().isEmpty()) << c.what;
  }
  CAlphaToolBar bar;
  EXPECT_FALSE(bar.LoadToolBar(9999, 1));  // no such resource
  EXPECT_NE(bar.LastError().find(":/kv/toolbar/9999"), std::string::npos);
}

}  // namespace
}  // namespace kv::ui
