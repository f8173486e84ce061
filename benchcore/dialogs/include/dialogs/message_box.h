// The driver's message boxes as Qt message boxes: AG_BOX_ buttons and icons, the answer
// as AG_DIALOG_OK or AG_DIALOG_CANCEL.
#pragma once

#include <cstdint>
#include <string>

class QWidget;

namespace benchcore::dialogs {

int ShowMessageBox(QWidget* parent, const std::string& text, const std::string& caption, uint32_t flags);

}  // namespace benchcore::dialogs
