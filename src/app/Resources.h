#pragma once

#include <span>

// Command ids of the main menu and the accelerator table. Menu items and keys that reach the
// same handler keep ids of their own, as the resources have always had them.
inline constexpr int ID_FILE_NEW = 57600;
inline constexpr int ID_FILE_OPEN = 57601;
inline constexpr int ID_FILE_SAVE = 57603;
inline constexpr int ID_FILE_SAVE_AS = 57604;
inline constexpr int ID_FILE_MRU_FILE1 = 57616;  // ..57619: the recent-file entries
inline constexpr int ID_EDIT_COPY = 57634;
inline constexpr int ID_EDIT_CUT = 57635;
inline constexpr int ID_EDIT_PASTE = 57637;
inline constexpr int ID_EDIT_UNDO = 57643;
inline constexpr int ID_APP_ABOUT = 57664;
inline constexpr int ID_APP_EXIT = 57665;
inline constexpr int ID_NEXT_PANE = 57680;
inline constexpr int ID_PREV_PANE = 57681;

inline constexpr int ID_SERIAL_PORT_KEY = 32771;
inline constexpr int ID_SERIAL_PORT = 32772;
inline constexpr int ID_READ_FROM_CAMERA = 32773;
inline constexpr int ID_READ_FROM_CAMERA_KEY = 32774;
inline constexpr int ID_WRITE_TO_CAMERA = 32775;
inline constexpr int ID_WRITE_TO_CAMERA_KEY = 32776;
inline constexpr int ID_MANUAL_COMMAND = 32777;
inline constexpr int ID_COMMAND_MENU = 32779;
inline constexpr int ID_COMMAND_MENU_KEY = 32780;
inline constexpr int ID_ADJUST = 32781;

// View > Line Monitor; its status-bar prompt shares the id.
inline constexpr int ID_VIEW_LINE_MONITOR = 63200;

// Settings as text (File menu); the status-bar prompts share these ids.
inline constexpr int ID_FILE_EXPORT_TEXT = 63230;
inline constexpr int ID_FILE_COMPARE = 63231;

// Status bar: the message pane and the COM indicator.
inline constexpr int ID_SEPARATOR = 0;
inline constexpr int ID_INDICATOR_COM = 59142;
inline constexpr int AFX_IDW_STATUS_BAR = 59393;

// The recent-file list keeps this many entries.
inline constexpr int RECENT_FILE_COUNT = 4;

// One line of the main menu (resource 128): a top-level menu, an item, a separator, or the end
// of the current top-level menu.
struct MenuLine {
    enum Kind { Popup, Item, Separator, EndPopup };
    Kind kind;
    int id;
    const char* text;
};

// One entry of the accelerator table: a key in portable key-sequence notation and its command.
struct AccelEntry {
    const char* key;
    int id;
};

std::span<const MenuLine> MainMenuResource();
std::span<const AccelEntry> AcceleratorResource();
