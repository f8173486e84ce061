// Projgen's icon: a token with the kit's letters, in the sizes the desktop asks for.
#include "projgen_icon.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

namespace kv::projgen {

QIcon ProjgenIcon() {
  QIcon icon;
  for (int size : {16, 32, 48}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x1F, 0x5F, 0xA8));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(1, size * 0.2, size - 2, size * 0.6), size * 0.12, size * 0.12);
    painter.setPen(Qt::white);
    QFont font("Sans");
    font.setBold(true);
    font.setPixelSize(size * 2 / 5);
    painter.setFont(font);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, "KV");
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace kv::projgen
