// The driver's own dialogs as Qt windows, run modally on the host's thread. The driver
// makes its QApplication when its host has none, as long as there is a display to show
// windows on (or a Qt platform named by QT_QPA_PLATFORM).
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

class CQtDialogs : public CDriverUi {
 public:
  CardInput InputDataDialog(uint32_t length) override { return RunDataDialog(1, nullptr, length); }

  void OutputDataDialog(std::span<const uint8_t> response) override {
    RunDataDialog(0, response.data(), static_cast<uint32_t>(std::min<size_t>(response.size(), AG_DATA_BUFFER_SIZE)));
  }

  bool SetupDialog(int, bool showLoadErrors) override { return RunSetup(QApplication::activeModalWidget(), showLoadErrors); }

  int MessageBox(const std::string& text, const std::string& caption, uint32_t flags) override {
    return dialogs::ShowMessageBox(QApplication::activeModalWidget(), text, caption, flags);
  }

  std::optional<std::string> TypedValue(int kind) override {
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

bool EnsureQtApplication() {
  if (QCoreApplication::instance() != nullptr) return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
  if (!kv::ui::DisplayProblem().empty()) return false;
  static int argc = 1;
  static char name[] = "benchcore";
  static char* argv[] = {name, nullptr};
  static std::unique_ptr<QApplication> application = [] {
    auto made = std::make_unique<QApplication>(argc, argv);
    kv::ui::InstallQtTranslations();
    return made;
  }();
  return application != nullptr;
}

std::unique_ptr<CDriverUi> MakeQtDialogs() { return std::make_unique<CQtDialogs>(); }

}  // namespace benchcore
