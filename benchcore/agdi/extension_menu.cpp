// The extension menu the host shows for the driver: "Target Settings" and "Modeless
// Dialog", with the update and close calls for the dialogs behind its entries.
#include "frame.h"

namespace benchcore {
namespace {

void DoNothing(AgDialogDesc*) {}

// The modeless dialog's template is not among the driver's resources: opening it creates
// no window, so the entry toggles nothing. Closing still forgets what the descriptor held.
void CloseModelessDialog(AgDialogDesc* desc) { desc->window = 0; }

AgDialogDesc theModelessDialogDesc = {0, {-1, 0, 0, 0}, DoNothing, CloseModelessDialog};

void OnTargetSettings(AgMenuEntry*) { DriverUi().SetupDialog(AG_SETUP_TARGET, true); }

void ToggleModelessDialog(AgMenuEntry* entry) {
  AgDialogDesc* desc = entry->dialog;
  if (desc->window != 0) CloseModelessDialog(desc);
}

AgMenuEntry theMenu[] = {
    {1, "Target Settings", OnTargetSettings, {0, 0}, nullptr},
    {1, "Modeless Dialog", ToggleModelessDialog, {0, 0}, &theModelessDialogDesc},
    {-1, nullptr, nullptr, {0, 0}, nullptr},
};

}  // namespace

AgMenuEntry* theExtensionMenu() { return theMenu; }

void UpdateExtensionDialogs() {
  for (AgMenuEntry* e = theMenu; e->kind != -1; ++e) {
    if (e->dialog != nullptr && e->dialog->Update != nullptr) e->dialog->Update(e->dialog);
  }
}

void KillExtensionDialogs() {
  for (AgMenuEntry* e = theMenu; e->kind != -1; ++e) {
    if (e->dialog != nullptr && e->dialog->window != 0 && e->dialog->Close != nullptr) e->dialog->Close(e->dialog);
  }
}

}  // namespace benchcore
