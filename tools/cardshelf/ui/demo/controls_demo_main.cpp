// kv-ui-controls-demo: shows the demo frame. With --open-menu N the popup of button N
// opens from the keyboard after start; with --shot FILE the screen is saved to FILE a
// moment later and the program ends.
#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QKeyEvent>
#include <QListWidget>
#include <QScreen>
#include <QTimer>

#include "controls_demo_window.h"
#include "ui/menu_bar.h"
#include "ui/qt_translations.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  kv::ui::InstallQtTranslations();
  QCommandLineParser parser;
  parser.addHelpOption();
  parser.addOption({"open-menu", "Open the popup of menu button <index>.", "index"});
  parser.addOption({"shot", "Save a screenshot to <file> and quit.", "file"});
  parser.process(app);

  kv::ui::ControlsDemoWindow window;
  window.move(20, 20);
  window.show();
  window.list_->setFocus();
  if (QAction* tree = window.menuBar_->FindAction(32776)) {
    tree->setCheckable(true);
    tree->setChecked(true);
  }
  if (QAction* paste = window.menuBar_->FindAction(0xE125)) paste->setEnabled(false);
  if (parser.isSet("open-menu")) {
    const int index = parser.value("open-menu").toInt();
    const QString text = window.menuBar_->ButtonText(index);
    const int amp = text.indexOf('&');
    const int key = amp >= 0 && amp + 1 < text.size() ? text.at(amp + 1).toUpper().unicode() : 0;
    QTimer::singleShot(300, [&window, key] {
      QKeyEvent alt(QEvent::KeyPress, key, Qt::AltModifier);
      QApplication::sendEvent(window.list_, &alt);
    });
  }
  if (parser.isSet("shot")) {
    const QString file = parser.value("shot");
    QTimer::singleShot(1200, [file] {
      QScreen* screen = QGuiApplication::primaryScreen();
      if (screen) screen->grabWindow(0).save(file);
      QApplication::exit(0);
      // A popup's own loop is running: end it too.
      while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    });
  }
  return app.exec();
}
