// Dialogs answered by the host (AgHostWindow.dialogs), and the choice between those and
// the driver's own.
#include <algorithm>
#include <cstring>
#include <vector>

#include "driver_state.h"
#include "driver_ui.h"

namespace benchcore {
namespace {

// Forwards each of the driver's dialogs to the host's AgDialogAnswers functions. When a function
// is null, the dialog counts as cancelled or as having nothing to show.
class CHostAnsweredDialogs : public CDriverUi {
 public:
  explicit CHostAnsweredDialogs(const AgDialogAnswers& answers) : m_answers(answers) {}

  CardInput InputDataDialog(uint32_t length) override {
    CardInput input;
    // The host is offered at most 256 bytes: a request for 1000 offers 256. With no DataDialog,
    // the input comes back unaccepted and empty.
    uint32_t chosen = std::min<uint32_t>(length, AG_DATA_BUFFER_SIZE);
    if (m_answers.DataDialog == nullptr) return input;
    input.accepted = m_answers.DataDialog(m_answers.context, AG_DATA_INPUT, &chosen, input.bytes.data()) == AG_DIALOG_OK;
    // The host may change the length, so it is clamped again to keep it within the bytes buffer.
    // If the host answers 300, the length becomes 256.
    input.length = std::min<uint32_t>(chosen, AG_DATA_BUFFER_SIZE);
    return input;
  }
  void OutputDataDialog(std::span<const uint8_t> response) override {
    if (m_answers.DataDialog == nullptr) return;
    // The response is copied into a zeroed 256-byte buffer because the host's function takes a
    // writable array. A 300-byte response shows only its first 256 bytes, and the host's answer is
    // ignored.
    uint8_t shown[AG_DATA_BUFFER_SIZE] = {};
    uint32_t length = static_cast<uint32_t>(std::min<size_t>(response.size(), AG_DATA_BUFFER_SIZE));
    std::memcpy(shown, response.data(), length);
    m_answers.DataDialog(m_answers.context, AG_DATA_OUTPUT, &length, shown);
  }
  bool SetupDialog(int which, bool) override {
    return m_answers.SetupDialog != nullptr && m_answers.SetupDialog(m_answers.context, which) == AG_DIALOG_OK;
  }
  int MessageBox(const std::string& text, const std::string& caption, uint32_t flags) override {
    // With no host MessageBox, an OK/Cancel box answers Cancel and an OK-only box answers OK. Any
    // host answer other than OK is reported as Cancel.
    if (m_answers.MessageBox == nullptr) return (flags & AG_BOX_OK_CANCEL) ? AG_DIALOG_CANCEL : AG_DIALOG_OK;
    return m_answers.MessageBox(m_answers.context, text.c_str(), caption.c_str(), flags) == AG_DIALOG_OK
               ? AG_DIALOG_OK
               : AG_DIALOG_CANCEL;
  }
  std::optional<std::string> TypedValue(int kind) override {
    if (m_answers.TypedValue == nullptr) return std::nullopt;
    std::vector<char> text(1024, '\0');
    if (m_answers.TypedValue(m_answers.context, kind, text.data(), static_cast<uint32_t>(text.size())) != AG_DIALOG_OK) {
      return std::nullopt;
    }
    // The last byte is forced to zero so that a host that fills all 1024 bytes without a
    // terminator still yields a string of at most 1023 characters.
    text.back() = '\0';
    return std::string(text.data());
  }

 private:
  // This is a reference, not a copy, so the host's record must outlive this object. ForgetHost
  // drops the object when the window goes.
  const AgDialogAnswers& m_answers;
};

}  // namespace

CDriverUi& DriverUi() {
  DriverState& d = Driver();
  const AgDialogAnswers* answers = d.theHostWindow != nullptr ? d.theHostWindow->dialogs : nullptr;
  if (answers != nullptr) {
    // The cached adapter is tied to the record's address. A host that hands a different record
    // gets a new adapter, while the same pointer reuses the old one.
    if (d.hostDialogs == nullptr || d.hostDialogsFor != answers) {
      d.hostDialogs = std::make_unique<CHostAnsweredDialogs>(*answers);
      d.hostDialogsFor = answers;
    }
    return *d.hostDialogs;
  }
  if (d.ownDialogs == nullptr) d.ownDialogs = MakeOwnDialogs();
  return *d.ownDialogs;
}

}  // namespace benchcore
