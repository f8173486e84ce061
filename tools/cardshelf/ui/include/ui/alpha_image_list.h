// CAlphaImageList: one strip of button images turned into three lists of the same
// images: the normal images, a hot set shown while the mouse is over a button and a
// disabled set. Alpha mode keeps a 32-bit strip's alpha channel (or, for a strip without
// one, makes RGB(192, 192, 192) transparent) and derives the hot and disabled sets;
// plain mode keeps only the normal list and draws disabled images etched.
//
//   CAlphaImageList images;
//   images.Create(16, 16, 1, 0);
//   images.LoadAlphaBitmap(130);                 // the bitmap ":/kv/bitmap/130"
//   button->setIcon(images.Icon(3));            // normal, hot (Active), disabled
#pragma once

#include <QIcon>
#include <QImage>
#include <QSize>
#include <QString>
#include <vector>

#include "ui/alpha_pixels.h"

class QPainter;

namespace kv::ui {

// Where a program keeps its bitmaps and toolbar descriptions among its Qt resources:
// ":/kv/bitmap/<number>" (any image format Qt reads, BMP included) and
// ":/kv/toolbar/<number>" (the binary toolbar description of toolbar_resource.h).
QString BitmapResourcePath(unsigned id);
QString ToolbarResourcePath(unsigned id);

// Image kinds.
inline constexpr int kNormalImage = 0;
inline constexpr int kHotImage = 1;
inline constexpr int kDisabledImage = 2;

// The drawing library's version as the lists' depth asks for it: Qt draws alpha
// channels everywhere, as common controls 6 do.
inline constexpr int kCommonControlsMajor = 6;

// One list: images of one size and colour flag.
struct ImageList {
  int colorFlag = ILC_COLOR4;
  QSize size;
  std::vector<QImage> images;  // ARGB32, transparent where the mask colour was
};

class CAlphaImageList {
 public:
  CAlphaImageList() = default;
  virtual ~CAlphaImageList();

  // Starts over with empty lists of images width x height; alpha mode 1 asks for alpha
  // images, any other value gives plain mode. False for a size below 1.
  bool Create(int width, int height, int alphaMode, int initialCount);
  // Appends the images of a strip (one image per `width` pixels); false before Create,
  // for a null strip, or a strip lower than the images. Images already appended stay.
  bool LoadAlphaBitmap(const QImage& bitmap);
  // The strip from the program's resources (BitmapResourcePath).
  bool LoadAlphaBitmap(unsigned bitmapId);
  // Draws image `index` of a kind at (x, y); false before Create, for an unknown kind
  // or an index out of range.
  bool Draw(QPainter* painter, int x, int y, int kind, int index) const;
  // The list of a kind; null for other kinds and lists not created (plain mode has no
  // hot or disabled list).
  const ImageList* GetImageList(int kind) const;

  // The image as an icon: normal, hot as the Active mode, disabled as the Disabled mode
  // (etched in plain mode).
  QIcon Icon(int index) const;
  int Count() const { return static_cast<int>(normal_.images.size()); }
  int ColorFlag() const { return colorFlag_; }
  bool IsAlphaMode() const { return colorFlag_ == ILC_COLOR24 || colorFlag_ == ILC_COLOR32; }
  QSize ImageSize() const { return size_; }

 private:
  QImage Etched(int index) const;

  ImageList normal_, hot_, disabled_;
  int colorFlag_ = ILC_COLOR4;
  QSize size_{-1, -1};
};

}  // namespace kv::ui
