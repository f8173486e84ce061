// Renders the built-in SVG icons at the sizes asked for.
#include "tokenforge_icons.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QSvgRenderer>

// The resources of a static library are registered by hand, outside any namespace.
static void InitTokenforgeResources() { Q_INIT_RESOURCE(tokenforge); }

namespace kv::tokenforge {
namespace {

// Maps each icon id to its built-in resource path.
QString ResourceOf(TokenforgeIconId id) {
  switch (id) {
    case TokenforgeIconId::Main: return QStringLiteral(":/tokenforge/icons/tokenforge.svg");
    case TokenforgeIconId::PageInit: return QStringLiteral(":/tokenforge/icons/page_init.svg");
    case TokenforgeIconId::PagePin: return QStringLiteral(":/tokenforge/icons/page_pin.svg");
    case TokenforgeIconId::PageRsaKey: return QStringLiteral(":/tokenforge/icons/page_rsakey.svg");
    case TokenforgeIconId::PageHardware: return QStringLiteral(":/tokenforge/icons/page_hardware.svg");
    case TokenforgeIconId::PageDownload: return QStringLiteral(":/tokenforge/icons/page_download.svg");
    case TokenforgeIconId::PageRun: return QStringLiteral(":/tokenforge/icons/page_run.svg");
  }
  // Reached only for a value that no case names; the empty path leaves the renderer with nothing
  // loaded, so each pixmap stays as filled, transparent.
  return {};
}

}  // namespace

QIcon TokenforgeIcon(TokenforgeIconId id, int size) {
  // Registers the resources on every call, before the renderer reads a path from them.
  InitTokenforgeResources();
  // A size of 0 or less takes the style's large icon size instead.
  if (size <= 0) size = QApplication::style()->pixelMetric(QStyle::PM_LargeIconSize);
  QSvgRenderer renderer(ResourceOf(id));
  QIcon icon;
  // Two pixmaps per icon, 16 pixels and the asked size; render() scales the SVG to fill each one.
  // With size 16 both are the same size.
  for (const int s : {16, size}) {
    QPixmap pixmap(s, s);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    // The painter is ended before the pixmap is added, so the drawing is complete when the icon
    // takes it.
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace kv::tokenforge
