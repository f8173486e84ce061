// Test support for the kit's file dialogs: what the next file dialog a window opens
// offers, read while it is shown and then cancelled, and whether its filters offer a
// given file name as Qt's file dialog matches names against them.
#pragma once

#include <QFileDialog>
#include <QStringList>
#include <functional>
#include <optional>

namespace kv::ui::testing {

struct FileDialogSeen {
  QStringList filters;  // the name filters, in the dialog's order
  QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
  QString defaultSuffix;
};

// Runs `open`, which is to show a modal file dialog; the dialog is read, handed to
// `inspect` (when given) and cancelled once it runs. Nothing when `open` returned without
// showing one.
std::optional<FileDialogSeen> NextFileDialog(const std::function<void()>& open,
                                             const std::function<void(QFileDialog*)>& inspect = {});

// True when one of the filters ("Description (pattern pattern)") offers a file `name`.
bool FiltersOffer(const QStringList& filters, const QString& name);

}  // namespace kv::ui::testing
