// The program's icon, drawn: a blue token with a magnifying glass over it.
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "about_dlg.h"

namespace kv::sysprobe {
namespace {

QPixmap DrawIcon(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(size / 32.0, size / 32.0);
  // The token: a body and its USB plug.
  painter.setPen(QPen(QColor(20, 50, 110), 1));
  painter.setBrush(QColor(210, 210, 215));
  painter.drawRect(QRectF(3, 12.5, 6, 7));
  painter.setBrush(QColor(40, 90, 180));
  painter.drawRoundedRect(QRectF(8.5, 9.5, 20, 13), 3, 3);
  painter.setPen(Qt::white);
  QFont font = painter.font();
  font.setPixelSize(7);
  font.setBold(true);
  painter.setFont(font);
  painter.drawText(QRectF(9, 10, 19, 12), Qt::AlignCenter, QStringLiteral("KV"));
  // The magnifying glass.
  painter.setPen(QPen(QColor(60, 60, 60), 2.5, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(QPointF(24, 25), QPointF(29.5, 30.5));
  painter.setPen(QPen(QColor(60, 60, 60), 1.8));
  painter.setBrush(QColor(255, 255, 255, 110));
  painter.drawEllipse(QPointF(20, 21), 5, 5);
  return pixmap;
}

}  // namespace

QIcon SysprobeIcon() {
  QIcon icon;
  for (const int size : {16, 32, 48}) icon.addPixmap(DrawIcon(size));
  return icon;
}

}  // namespace kv::sysprobe
