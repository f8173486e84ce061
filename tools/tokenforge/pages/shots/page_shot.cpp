// tokenforge_page_shot <page> <picture.png> [--action]
// Shows one of the pages (down, run, pin, rsa, reset, fast) at the page frame's size,
// optionally presses its action button first (against whatever token is present), and
// saves its picture: a way to look at a page without the main window.
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <memory>

#include "tokenforge/pages/dlg_fast_input_data.h"
#include "tokenforge/pages/page_down_file.h"
#include "tokenforge/pages/page_pin.h"
#include "tokenforge/pages/page_reset.h"
#include "tokenforge/pages/page_rsa_key.h"
#include "tokenforge/pages/page_run.h"

using namespace kv::tokenforge;

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: tokenforge_page_shot down|run|pin|rsa|reset|fast <picture.png> [--action]\n");
    return 2;
  }
  const std::string page = argv[1];
  const bool action = argc > 3 && std::strcmp(argv[3], "--action") == 0;
  std::unique_ptr<QWidget> widget;
  if (page == "down") widget = std::make_unique<CPageDownFile>(nullptr);
  else if (page == "run") widget = std::make_unique<CPageRun>(nullptr);
  else if (page == "pin") widget = std::make_unique<CPagePin>(nullptr);
  else if (page == "rsa") widget = std::make_unique<CPageRsaKey>(nullptr);
  else if (page == "reset") widget = std::make_unique<CPageReset>(nullptr);
  else if (page == "fast") widget = std::make_unique<CDlgFastInputData>(2, reinterpret_cast<const uint8_t*>("\x2C\x01"), nullptr);
  if (!widget) {
    std::fprintf(stderr, "tokenforge_page_shot: no page %s\n", page.c_str());
    return 2;
  }
  if (auto* tokenPage = dynamic_cast<CTokenPage*>(widget.get()))
    tokenPage->SetMessageHandler([](const QString& text) { std::printf("message: %s\n", text.toUtf8().constData()); });
  widget->show();
  if (action) {
    if (auto* button = widget->findChild<QPushButton*>("button1")) button->click();
    if (auto* button = widget->findChild<QPushButton*>("button1023")) button->click();
  }
  QTimer::singleShot(300, [&] {
    const bool saved = widget->grab().save(QString::fromLocal8Bit(argv[2]));
    app.exit(saved ? 0 : 1);
  });
  return app.exec();
}
