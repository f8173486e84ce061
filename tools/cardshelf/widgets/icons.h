// The program's pictures, drawn rather than stored: the program and document icons, the
// tree and list icons and the toolbar's button images.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace kv::cardshelf {

enum class IconId {
  Program = 128,
  Document = 129,
  FolderOpen = 131,
  Folder = 132,
  DataFile = 133,
  Executable = 134,
  Token = 135,
};

QPixmap IconPixmap(IconId id, int size);
QIcon ProgramIcon();
// A tree folder: closed, and open while selected.
QIcon TreeFolderIcon();
// The 32x32 button image of a toolbar command.
QIcon ToolbarIcon(int commandId);

}  // namespace kv::cardshelf
