// The driver's own dialogs when no host answers them: Qt windows when the driver is built
// with them and a display is there. Without a window system to show them in, every dialog
// is closed at once: no input, setup and questions cancelled, a message box acknowledged;
// the message itself goes to the standard error stream so that it is not lost.
#include <cstdio>

#include "driver_ui.h"
#ifdef KV_BENCHCORE_QT_DIALOGS
#include "qt_dialogs.h"
#endif

namespace benchcore {
namespace {

class CClosedDialogs : public CDriverUi {
 public:
  CardInput InputDataDialog(uint32_t) override { return CardInput{}; }
  void OutputDataDialog(std::span<const uint8_t>) override {}
  bool SetupDialog(int, bool) override { return false; }
  int MessageBox(const std::string& text, const std::string& caption, uint32_t flags) override {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return (flags & AG_BOX_OK_CANCEL) ? AG_DIALOG_CANCEL : AG_DIALOG_OK;
  }
  std::optional<std::string> TypedValue(int) override { return std::nullopt; }
};

}  // namespace

std::unique_ptr<CDriverUi> MakeOwnDialogs() {
#ifdef KV_BENCHCORE_QT_DIALOGS
  if (CanShowQtWindows()) return MakeQtDialogs();
#endif
  return std::make_unique<CClosedDialogs>();
}

}  // namespace benchcore
