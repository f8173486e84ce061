// Command identifiers of Cardshelf: the framework's standard commands and the program's own.
#pragma once

namespace kv::cardshelf {

// Framework commands.
constexpr int ID_FILE_NEW = 57600;
constexpr int ID_FILE_OPEN = 57601;
constexpr int ID_FILE_SAVE = 57603;
constexpr int ID_FILE_SAVE_AS = 57604;
constexpr int ID_FILE_MRU_FILE1 = 57616;
constexpr int ID_EDIT_COPY = 57634;
constexpr int ID_EDIT_PASTE = 57637;
constexpr int ID_APP_ABOUT = 57664;
constexpr int ID_APP_EXIT = 57665;
constexpr int ID_VIEW_TOOLBAR = 59392;
constexpr int ID_VIEW_STATUS_BAR = 59393;

// The program's own commands.
constexpr int ID_NEW_FOLDER = 32777;
constexpr int ID_NEW_FILE = 32778;
constexpr int ID_VIEW_TREEBAR = 32776;
constexpr int ID_REFRESH_TREE = 32786;
constexpr int ID_DELETE_ENTRIES = 32806;
constexpr int ID_EXPORT_FILE = 32807;
constexpr int ID_REFRESH_LIST = 32809;
constexpr int ID_MODIFY_PIN = 32810;
constexpr int ID_OPEN_ENTRY = 32812;
constexpr int ID_EDIT_FILE = 32813;
constexpr int ID_ERASE_ROOT = 32814;
constexpr int ID_DELETE_FOLDER = 32817;
constexpr int ID_IMPORT_FILE = 32820;
// Toolbar buttons without a handler; they stay disabled.
constexpr int ID_UNUSED_BUTTON1 = 32773;
constexpr int ID_UNUSED_BUTTON2 = 32774;

// The number of recent files the File menu offers.
constexpr int kRecentFileCount = 4;

}  // namespace kv::cardshelf
