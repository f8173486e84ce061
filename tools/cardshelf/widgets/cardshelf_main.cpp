// cardshelf: the KV520 image manager.
#include <QApplication>
#include <QFile>

#include "cardshelf_app.h"
#include "ui/program_command_line.h"
#include "ui/qt_translations.h"

int main(int argc, char** argv) {
  // Read before anything else: a refused command line opens no window and writes nothing
  // (the start registers the image type in the user's folders).
  kv::ui::ProgramCommandLine line(argc, argv,
                                  {"cardshelf", "[IMAGE]",
                                   "The KV520 image manager: opens IMAGE (a .kvfs file), or a new image without one.", 1});
  if (const auto status = line.Answer()) return *status;

  QApplication application(line.ToolkitArgc(), line.ToolkitArgv());
  QApplication::setDesktopFileName(QStringLiteral("kv520-cardshelf"));
  kv::ui::InstallQtTranslations();
  kv::cardshelf::CCardshelfApp app;
  QStringList images;
  for (const std::string& operand : line.Operands()) images.append(QFile::decodeName(operand.c_str()));
  if (!app.InitInstance(images)) return 1;
  return QApplication::exec();
}
