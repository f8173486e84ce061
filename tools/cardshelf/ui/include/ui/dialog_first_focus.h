// A dialog's first focus as the kit's dialogs had it on the platform they were made for:
// the edit that takes it has its whole text selected, so that what the user types replaces
// a proposed value ("0001") instead of being refused by a full field or added to it. Qt
// selects an edit's text when Tab or a shortcut brings the focus there, but not when the
// focus comes with the window's activation, as a dialog's first focus does.
//
// Every dialog of the kit gets it from DialogUnits::SizeDialog.
#pragma once

class QWidget;

namespace kv::ui {

// Once: when the focus first enters `window` (a top-level window; nothing for a child),
// the line edit or editable combo box that takes it has its text selected. Later focus
// changes, a return to the window included, are Qt's.
void SelectTextOnFirstFocus(QWidget* window);

}  // namespace kv::ui
