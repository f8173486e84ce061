// CAlphaImageList: strips in, normal, hot and disabled images out.
#include "ui/alpha_image_list.h"

#include <QPainter>

#include "ui/draw.h"

namespace kv::ui {

// Resource ids become resource paths, so id 5 reads ":/kv/bitmap/5" here and ":/kv/toolbar/5"
// below.
QString BitmapResourcePath(unsigned id) { return QStringLiteral(":/kv/bitmap/%1").arg(id); }
QString ToolbarResourcePath(unsigned id) { return QStringLiteral(":/kv/toolbar/%1").arg(id); }

CAlphaImageList::~CAlphaImageList() = default;

namespace {

// Any alpha channel counts as 32 bits and depths up to 8 are kept. Every other depth is reported
// as 24, so a 16-bit image gives 24.
int BitsPerPixelOf(const QImage& image) {
  if (image.hasAlphaChannel()) return 32;
  return image.depth() <= 8 ? image.depth() : 24;
}

PixelStrip Fetch(const QImage& bitmap, int bitsPerPixel) {
  const QImage argb = bitmap.convertToFormat(QImage::Format_ARGB32);
  PixelStrip strip{argb.width(), argb.height(), bitsPerPixel, {}};
  strip.argb.reserve(static_cast<size_t>(argb.width()) * argb.height());
  for (int y = 0; y < argb.height(); ++y) {
    const auto* line = reinterpret_cast<const uint32_t*>(argb.constScanLine(y));
    // Below 32 bits the alpha byte is forced to opaque, so whatever alpha the conversion produced
    // is ignored.
    for (int x = 0; x < argb.width(); ++x) strip.argb.push_back(bitsPerPixel == 32 ? line[x] : (line[x] | 0xFF000000u));
  }
  return strip;
}

// Cuts a strip into images; at 24 bits and below the mask colour becomes transparent.
void Append(ImageList& list, const PixelStrip& strip) {
  const bool masked = strip.bitsPerPixel != 32;
  // Whole images only: a 100-pixel-wide strip cut into 16-pixel images gives 6 images and leaves
  // the last 4 columns unused. Only the first list-height rows are read, which is why
  // LoadAlphaBitmap rejects shorter bitmaps.
  const int count = strip.width / list.size.width();
  for (int i = 0; i < count; ++i) {
    QImage image(list.size, QImage::Format_ARGB32);
    for (int y = 0; y < list.size.height(); ++y) {
      auto* line = reinterpret_cast<uint32_t*>(image.scanLine(y));
      for (int x = 0; x < list.size.width(); ++x) {
        const uint32_t pixel = strip.argb[static_cast<size_t>(y) * strip.width + i * list.size.width() + x];
        // The mask test ignores alpha, so any pixel with RGB 192,192,192 becomes fully transparent
        // 0.
        line[x] = masked && (pixel & 0x00FFFFFFu) == 0x00C0C0C0u ? 0u : pixel;
      }
    }
    list.images.push_back(image);
  }
}

}  // namespace

bool CAlphaImageList::Create(int width, int height, int alphaMode, int initialCount) {
  // The list is reset before the arguments are checked. A failed Create therefore leaves width -1,
  // which makes every other method refuse the list.
  size_ = QSize(-1, -1);
  normal_ = hot_ = disabled_ = ImageList{};
  if (width < 1 || height < 1) return false;
  colorFlag_ = ListColorFlag(alphaMode, kCommonControlsMajor);
  for (ImageList* list : {&normal_, &hot_, &disabled_}) {
    list->colorFlag = colorFlag_;
    list->size = QSize(width, height);
    list->images.reserve(static_cast<size_t>(std::max(0, initialCount)));
  }
  size_ = QSize(width, height);
  return true;
}

bool CAlphaImageList::LoadAlphaBitmap(unsigned bitmapId) {
  if (size_.width() < 1) return false;
  return LoadAlphaBitmap(QImage(BitmapResourcePath(bitmapId)));
}

bool CAlphaImageList::LoadAlphaBitmap(const QImage& bitmap) {
  if (size_.width() < 1 || bitmap.isNull() || bitmap.height() < size_.height()) return false;
  // Outside alpha mode only normal images are built, and they are fetched at 24 bits so the grey
  // mask is keyed out. The hot and disabled lists stay empty.
  if (!IsAlphaMode()) {
    Append(normal_, Fetch(bitmap, 24));
    return true;
  }
  // The fetch is 32 bits only for an ILC_COLOR32 list and a bitmap with alpha; otherwise the mask
  // colour applies. All three lists are appended from one strip, so an index names the same button
  // in each.
  const DerivedImages derived = DeriveImages(Fetch(bitmap, FetchBitsPerPixel(colorFlag_, BitsPerPixelOf(bitmap))));
  Append(normal_, derived.normal);
  Append(disabled_, derived.disabled);
  Append(hot_, derived.hot);
  return true;
}

const ImageList* CAlphaImageList::GetImageList(int kind) const {
  if (size_.width() < 1) return nullptr;
  switch (kind) {
    case kNormalImage:
      return &normal_;
    case kHotImage:
      // Hot and disabled images exist only in alpha mode. Outside it, callers get null.
      return IsAlphaMode() ? &hot_ : nullptr;
    case kDisabledImage:
      return IsAlphaMode() ? &disabled_ : nullptr;
    default:
      return nullptr;
  }
}

// The etched look of a disabled image: where the image is dark, a highlight copy one
// pixel lower right under a shadow-coloured copy.
QImage CAlphaImageList::Etched(int index) const {
  // The index is not checked here; Draw and Icon check it before calling.
  const QImage& source = normal_.images[static_cast<size_t>(index)];
  // The output is one pixel wider and taller to hold the highlight copy that is shifted down and
  // right.
  QImage out(size_.width() + 1, size_.height() + 1, QImage::Format_ARGB32);
  out.fill(Qt::transparent);
  const QColor highlight = ToQColor(GetSysColor(COLOR_BTNHIGHLIGHT));
  const QColor shadow = ToQColor(GetSysColor(COLOR_BTNSHADOW));
  auto dark = [&](int x, int y) {
    const QRgb p = source.pixel(x, y);
    if (qAlpha(p) < 128) return false;  // transparent pixels are drawn over white
    const int r = qRed(p), g = qGreen(p), b = qBlue(p);
    // Dark means nearer black than white by squared distance. For 100,100,100 that is 30000
    // against 72075, so the pixel is dark. For 128,128,128 it is 49152 against 48387, so it is
    // not.
    return r * r + g * g + b * b < (255 - r) * (255 - r) + (255 - g) * (255 - g) + (255 - b) * (255 - b);
  };
  for (int y = 0; y < size_.height(); ++y) {
    for (int x = 0; x < size_.width(); ++x) {
      if (dark(x, y)) out.setPixelColor(x + 1, y + 1, highlight);
    }
  }
  // The shadow pass runs second, so it overwrites the highlight wherever the two copies overlap.
  for (int y = 0; y < size_.height(); ++y) {
    for (int x = 0; x < size_.width(); ++x) {
      if (dark(x, y)) out.setPixelColor(x, y, shadow);
    }
  }
  return out;
}

bool CAlphaImageList::Draw(QPainter* painter, int x, int y, int kind, int index) const {
  // Kinds outside 0 to 2 are refused, as are out-of-range indices.
  if (size_.width() < 1 || !painter || index < 0 || index >= Count() || kind < 0 || kind > 2) return false;
  // Without alpha there is no disabled list, so the etched image is drawn instead, one pixel
  // larger than the others.
  if (!IsAlphaMode() && kind == kDisabledImage) {
    painter->drawImage(x, y, Etched(index));
    return true;
  }
  // Outside alpha mode a hot request draws the normal image.
  const ImageList* list = IsAlphaMode() ? GetImageList(kind) : &normal_;
  painter->drawImage(x, y, list->images[static_cast<size_t>(index)]);
  return true;
}

QIcon CAlphaImageList::Icon(int index) const {
  QIcon icon;
  if (index < 0 || index >= Count()) return icon;
  const size_t i = static_cast<size_t>(index);
  icon.addPixmap(QPixmap::fromImage(normal_.images[i]), QIcon::Normal);
  if (IsAlphaMode()) {
    icon.addPixmap(QPixmap::fromImage(hot_.images[i]), QIcon::Active);
    icon.addPixmap(QPixmap::fromImage(disabled_.images[i]), QIcon::Disabled);
  } else {
    // The etched image is cropped back to the image size so all of the icon's pixmaps share one
    // size, which drops its last highlight row and column.
    icon.addPixmap(QPixmap::fromImage(Etched(index).copy(0, 0, size_.width(), size_.height())), QIcon::Disabled);
  }
  return icon;
}

}  // namespace kv::ui
