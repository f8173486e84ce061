// Creates the main window's pages. The initialisation page is CPageInit; the other five
// stand as frames carrying their page name until their pages join the program.
#include "page_set.h"

#include <QLabel>
#include <QVBoxLayout>

#include "page_init.h"

namespace kv::tokenforge {
namespace {

QWidget* PageFrame(QWidget* frame, const QString& name) {
  auto* page = new QWidget(frame);
  auto* layout = new QVBoxLayout(page);
  auto* label = new QLabel(name, page);
  label->setAlignment(Qt::AlignCenter);
  layout->addWidget(label);
  return page;
}

}  // namespace

std::array<QWidget*, kPageCount> CreateTokenforgePages(QWidget* frame) {
  return {
      new CPageInit(frame),
      PageFrame(frame, QStringLiteral("下载文件")),
      PageFrame(frame, QStringLiteral("运行文件")),
      PageFrame(frame, QStringLiteral("PIN码管理")),
      PageFrame(frame, QStringLiteral("密钥对管理")),
      PageFrame(frame, QStringLiteral("获取硬件信息")),
  };
}

}  // namespace kv::tokenforge
