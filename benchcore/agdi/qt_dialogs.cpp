// The driver's own dialogs as Qt windows, run modally on the host's thread. When its host
// has no QApplication, the driver makes one for each window it opens, as long as there is
// a display to show windows on (or a Qt platform named by QT_QPA_PLATFORM).
#include "qt_dialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <algorithm>
#include <cstring>

#include "dialogs/edit_dialog.h"
#include "dialogs/input_dialog.h"
#include "dialogs/message_box.h"
#include "dialogs/setup_dialog.h"
#include "setup_services.h"
#include "ui/display_environment.h"
#include "ui/hex_edit.h"
#include "ui/qt_translations.h"

namespace benchcore {
namespace {

// The application a window of the driver runs in while it is open: the host's, else one
// of the driver's own, made for the outermost window and gone when that window closes.
// Kept until the process ends, the driver's application would be destroyed among the exit
// handlers, after Qt's global data made since (the icon cache the setup dialog fills),
// which its clean-up still uses: the process would crash as it ends.
class CWindowApplication {
 public:
  CWindowApplication() {
    if (QCoreApplication::instance() != nullptr) return;
    static int argc = 1;
    static char name[] = "benchcore";
    static char* argv[] = {name, nullptr};
    m_own = std::make_unique<QApplication>(argc, argv);
    kv::ui::InstallQtTranslations();
  }

 private:
  std::unique_ptr<QApplication> m_own;
};

class CQtDialogs : public CDriverUi {
 public:
  CardInput InputDataDialog(uint32_t length) override { return RunDataDialog(1, nullptr, length); }

  void OutputDataDialog(std::span<const uint8_t> response) override {
    RunDataDialog(0, response.data(), static_cast<uint32_t>(std::min<size_t>(response.size(), AG_DATA_BUFFER_SIZE)));
  }

  bool SetupDialog(int, bool showLoadErrors) override {
    const CWindowApplication application;
    return RunSetup(QApplication::activeModalWidget(), showLoadErrors);
  }

  int MessageBox(const std::string& text, const std::string& caption, uint32_t flags) override {
    const CWindowApplication application;
    return dialogs::ShowMessageBox(QApplication::activeModalWidget(), text, caption, flags);
  }

  std::optional<std::string> TypedValue(int kind) override {
    const CWindowApplication application;
    dialogs::CEditDialog dialog(kind, QApplication::activeModalWidget());
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Edit()->text().toStdString();
  }

 private:
  bool RunSetup(QWidget* parent, bool showLoadErrors) {
    dialogs::CSetupDlg dialog(m_services, showLoadErrors, parent);
    return dialog.exec() == QDialog::Accepted;
  }

  CardInput RunDataDialog(int mode, const uint8_t* data, uint32_t length) {
    const CWindowApplication application;
    dialogs::CInputDlg dialog(m_services, [this](QWidget* parent) { return RunSetup(parent, true); },
                              QApplication::activeModalWidget());
    dialog.SetData(data, static_cast<int>(length));
    dialog.SetMode(mode);
    CardInput input;
    input.accepted = dialog.exec() == QDialog::Accepted;
    input.length = static_cast<uint32_t>(dialog.Length());
    const std::span<uint8_t> buffer = dialog.Editor()->Buffer();
    std::copy_n(buffer.begin(), std::min(buffer.size(), input.bytes.size()), input.bytes.begin());
    return input;
  }

  CDriverSetupServices m_services;
};

}  // namespace

bool CanShowQtWindows() {
  if (QCoreApplication::instance() != nullptr) return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
  return kv::ui::DisplayProblem().empty();
}

std::unique_ptr<CDriverUi> MakeQtDialogs() { return std::make_unique<CQtDialogs>(); }

}  // namespace benchcore
