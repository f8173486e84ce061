// Icons painted with QPainter at any size.
#include "icons.h"

#include <QPainter>
#include <QPainterPath>

#include "cardshelf/command_ids.h"

namespace kv::cardshelf {
namespace {

// All geometry is a fraction of the side s, with a pen of s/16. At s = 16 the pen is 1 px and the
// body starts at (0.96, 4), 14.08 wide and 9.92 high. The open form adds a lighter slanted flap
// over the lower body, reaching from 0.42 s down to the body's bottom at 0.87 s.
void DrawFolder(QPainter& p, int s, bool open) {
  const QColor edge(150, 110, 20);
  p.setPen(QPen(edge, s / 16.0));
  p.setBrush(QColor(240, 200, 80));
  p.drawRect(QRectF(s * 0.06, s * 0.25, s * 0.88, s * 0.62));
  p.drawRect(QRectF(s * 0.06, s * 0.16, s * 0.36, s * 0.12));
  if (open) {
    p.setBrush(QColor(255, 230, 130));
    QPainterPath flap;
    flap.moveTo(s * 0.2, s * 0.42);
    flap.lineTo(s * 0.98, s * 0.42);
    flap.lineTo(s * 0.84, s * 0.87);
    flap.lineTo(s * 0.06, s * 0.87);
    flap.closeSubpath();
    p.drawPath(flap);
  }
}

// The sheet is 64% of s wide and 88% high, with its top 20% filled in the band colour. The mark is
// bold in a darker shade of the band, at 3/8 of s but never under 6 px: s = 16 gives 6 px and s =
// 32 gives 12 px. An empty mark draws no text.
void DrawPage(QPainter& p, int s, const QColor& band, const QString& mark) {
  p.setPen(QPen(QColor(90, 90, 90), s / 16.0));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(s * 0.18, s * 0.06, s * 0.64, s * 0.88));
  p.fillRect(QRectF(s * 0.18, s * 0.06, s * 0.64, s * 0.2), band);
  if (!mark.isEmpty()) {
    QFont font = p.font();
    font.setPixelSize(std::max(6, s * 3 / 8));
    font.setBold(true);
    p.setFont(font);
    p.setPen(band.darker(150));
    p.drawText(QRectF(s * 0.18, s * 0.3, s * 0.64, s * 0.6), Qt::AlignCenter, mark);
  }
}

// A rounded body with a lighter square connector on its right, both in fractions of s.
void DrawToken(QPainter& p, int s) {
  p.setPen(QPen(QColor(40, 60, 120), s / 16.0));
  p.setBrush(QColor(70, 110, 200));
  p.drawRoundedRect(QRectF(s * 0.1, s * 0.3, s * 0.62, s * 0.4), s * 0.08, s * 0.08);
  p.setBrush(QColor(200, 200, 210));
  p.drawRect(QRectF(s * 0.72, s * 0.38, s * 0.2, s * 0.24));
}

// A filled triangle in the lower-right area. Pointing down, its base lies at 0.45 s and its tip at
// 0.95 s; pointing up, these are swapped.
void DrawArrow(QPainter& p, int s, bool down, const QColor& color) {
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  QPainterPath arrow;
  const double y0 = down ? s * 0.45 : s * 0.95, y1 = down ? s * 0.95 : s * 0.45;
  arrow.moveTo(s * 0.55, y0);
  arrow.lineTo(s * 0.95, y0);
  arrow.lineTo(s * 0.75, y1);
  arrow.closeSubpath();
  p.drawPath(arrow);
}

}  // namespace

// Draws on a transparent s-by-s pixmap with antialiasing. Program combines a page and a token. An
// IconId outside the switch returns the pixmap still transparent.
QPixmap IconPixmap(IconId id, int s) {
  QPixmap pixmap(s, s);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  switch (id) {
    case IconId::Program:
      DrawPage(p, s, QColor(60, 120, 200), {});
      DrawToken(p, s);
      break;
    case IconId::Document:
      DrawPage(p, s, QColor(60, 120, 200), QStringLiteral("VFS"));
      break;
    case IconId::FolderOpen:
      DrawFolder(p, s, true);
      break;
    case IconId::Folder:
      DrawFolder(p, s, false);
      break;
    case IconId::DataFile:
      DrawPage(p, s, QColor(60, 150, 80), {});
      break;
    case IconId::Executable:
      DrawPage(p, s, QColor(190, 70, 50), QStringLiteral("01"));
      break;
    case IconId::Token:
      DrawToken(p, s);
      break;
  }
  return pixmap;
}

// Three sizes are drawn so that QIcon can pick the nearest one for each place it is shown.
QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 32, 48}) icon.addPixmap(IconPixmap(IconId::Program, size));
  return icon;
}

// Both pixmaps are for the Off state. The closed folder is the Normal mode and the open folder the
// Selected mode, so the tree shows it open while the item is selected.
QIcon TreeFolderIcon() {
  QIcon icon;
  icon.addPixmap(IconPixmap(IconId::Folder, 16), QIcon::Normal, QIcon::Off);
  icon.addPixmap(IconPixmap(IconId::FolderOpen, 16), QIcon::Selected, QIcon::Off);
  return icon;
}

// Always 32 by 32. Most cases draw at fixed pixel coordinates that assume that size. Any command
// not listed gets a grey outlined square.
QIcon ToolbarIcon(int command) {
  const int s = 32;
  QPixmap pixmap(s, s);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  switch (command) {
    case ID_FILE_NEW:
      DrawPage(p, s, QColor(60, 120, 200), QStringLiteral("+"));
      break;
    case ID_FILE_OPEN:
      DrawFolder(p, s, true);
      break;
    case ID_FILE_SAVE:
      p.setPen(QPen(QColor(40, 40, 90), 2));
      p.setBrush(QColor(70, 90, 170));
      p.drawRect(4, 4, 24, 24);
      p.setBrush(Qt::white);
      p.drawRect(9, 5, 14, 9);
      break;
    case ID_VIEW_TREEBAR:
      p.setPen(QPen(QColor(60, 60, 60), 2));
      p.drawLine(8, 6, 8, 26);
      p.drawLine(8, 12, 16, 12);
      p.drawLine(8, 24, 16, 24);
      p.fillRect(4, 3, 8, 6, QColor(70, 110, 200));
      p.fillRect(16, 9, 12, 7, QColor(240, 200, 80));
      p.fillRect(16, 21, 12, 7, QColor(240, 200, 80));
      break;
    case ID_EDIT_COPY:
      // Two 24-pixel pages, the second moved 8 px right and down so that it overlaps the first at
      // its lower right.
      DrawPage(p, 24, QColor(120, 120, 120), {});
      p.translate(8, 8);
      DrawPage(p, 24, QColor(60, 120, 200), {});
      break;
    case ID_EDIT_PASTE:
      p.setBrush(QColor(180, 130, 70));
      p.setPen(QPen(QColor(110, 70, 30), 2));
      p.drawRect(4, 6, 20, 24);
      // A brown board first, then a 22-pixel page moved by (10, 8) so that it sits on the board.
      p.translate(10, 8);
      DrawPage(p, 22, QColor(60, 120, 200), {});
      break;
    case ID_DELETE_ENTRIES:
      p.setPen(QPen(QColor(200, 40, 40), 5, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(8, 8, 24, 24);
      p.drawLine(24, 8, 8, 24);
      break;
    case ID_NEW_FOLDER:
      DrawFolder(p, s, false);
      p.setPen(QPen(QColor(30, 140, 30), 4));
      p.drawLine(23, 14, 23, 28);
      p.drawLine(16, 21, 30, 21);
      break;
    case ID_EDIT_FILE:
      DrawPage(p, s, QColor(60, 150, 80), {});
      p.setPen(QPen(QColor(200, 120, 20), 4, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(12, 26, 28, 10);
      break;
    case ID_IMPORT_FILE:
      DrawPage(p, s, QColor(60, 150, 80), {});
      DrawArrow(p, s, true, QColor(30, 140, 30));
      break;
    case ID_EXPORT_FILE:
      DrawPage(p, s, QColor(60, 150, 80), {});
      DrawArrow(p, s, false, QColor(200, 110, 20));
      break;
    case ID_REFRESH_TREE:
      p.setPen(QPen(QColor(30, 120, 60), 4));
      // Qt arc angles are in sixteenths of a degree. The arc starts at 30 degrees and runs 300
      // degrees, leaving a 60-degree gap for the arrowhead.
      p.drawArc(QRectF(6, 6, 20, 20), 30 * 16, 300 * 16);
      DrawArrow(p, s, true, QColor(30, 120, 60));
      break;
    case ID_APP_ABOUT:
      p.setPen(QPen(QColor(40, 70, 160), 2));
      p.setBrush(QColor(210, 225, 250));
      p.drawEllipse(4, 4, 24, 24);
      p.setFont(QFont(p.font().family(), 14, QFont::Bold));
      p.drawText(QRect(4, 4, 24, 24), Qt::AlignCenter, QStringLiteral("?"));
      break;
    default:
      p.setPen(QPen(QColor(160, 160, 160), 2));
      p.drawRect(8, 8, 16, 16);
      break;
  }
  return QIcon(pixmap);
}

}  // namespace kv::cardshelf
