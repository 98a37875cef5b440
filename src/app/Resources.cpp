/*
 * Holds the main menu and the accelerator table as constant arrays and hands them out as read-only
 * spans. The menu is a flat list in which each Popup opens a top-level menu and its EndPopup
 * closes it, with items and separators in between. Keys are listed apart from the menu, so a key
 * still works without its menu item. Both arrays have static storage, so the spans stay valid for
 * the whole run.
 */
#include "app/Resources.h"

namespace {

// Texts are the program's own; "\t" separates the key shown at the right of an item.
constexpr MenuLine kMainMenu[] = {
    {MenuLine::Popup, 0, "&File"},
    {MenuLine::Item, ID_FILE_OPEN, "&Open...\tCtrl+O"},
    {MenuLine::Item, ID_FILE_SAVE, "&Save\tCtrl+S"},
    {MenuLine::Item, ID_FILE_SAVE_AS, "Save &As..."},
    {MenuLine::Separator, 0, nullptr},
    {MenuLine::Item, ID_FILE_EXPORT_TEXT, "Export as &Text..."},
    {MenuLine::Item, ID_FILE_COMPARE, "&Compare with File..."},
    {MenuLine::Separator, 0, nullptr},
    {MenuLine::Item, ID_FILE_MRU_FILE1, "Recent File"},
    {MenuLine::Separator, 0, nullptr},
    {MenuLine::Item, ID_APP_EXIT, "E&xit"},
    {MenuLine::EndPopup, 0, nullptr},
    {MenuLine::Popup, 0, "&Interface"},
    {MenuLine::Item, ID_MANUAL_COMMAND, "Manual Command..."},
    {MenuLine::Item, ID_READ_FROM_CAMERA, "&Read From Camera\tCtrl+R"},
    {MenuLine::Item, ID_WRITE_TO_CAMERA, "&Write To Camera\tCtrl+W"},
    {MenuLine::Separator, 0, nullptr},
    {MenuLine::Item, ID_SERIAL_PORT, "Seria&l Port...\tCtrl+L "},
    {MenuLine::Item, ID_COMMAND_MENU, "Command Menu "},
    {MenuLine::EndPopup, 0, nullptr},
    {MenuLine::Popup, 0, "&Special"},
    {MenuLine::Item, ID_ADJUST, "&Adjust"},
    {MenuLine::EndPopup, 0, nullptr},
    {MenuLine::Popup, 0, "&View"},
    {MenuLine::Item, ID_VIEW_LINE_MONITOR, "Line &Monitor"},
    {MenuLine::EndPopup, 0, nullptr},
    {MenuLine::Popup, 0, "&Help"},
    {MenuLine::Item, ID_APP_ABOUT, "&About VELANCAM-SX..."},
    {MenuLine::EndPopup, 0, nullptr},
};

// The same in every configuration: keys reach their commands even where the menu lost the item.
constexpr AccelEntry kAccelerators[] = {
    {"Ctrl+O", ID_FILE_OPEN},
    {"Ctrl+S", ID_FILE_SAVE},
    {"Ctrl+N", ID_FILE_NEW},
    {"Ctrl+R", ID_READ_FROM_CAMERA_KEY},
    {"Ctrl+W", ID_WRITE_TO_CAMERA_KEY},
    {"Ctrl+L", ID_SERIAL_PORT_KEY},
    {"Ctrl+P", ID_COMMAND_MENU_KEY},
    {"Ctrl+C", ID_EDIT_COPY},
    {"Ctrl+Ins", ID_EDIT_COPY},
    {"Ctrl+X", ID_EDIT_CUT},
    {"Shift+Del", ID_EDIT_CUT},
    {"Ctrl+V", ID_EDIT_PASTE},
    {"Shift+Ins", ID_EDIT_PASTE},
    {"Ctrl+Z", ID_EDIT_UNDO},
    {"Alt+Backspace", ID_EDIT_UNDO},
    {"F6", ID_NEXT_PANE},
    {"Shift+F6", ID_PREV_PANE},
};

}  // namespace

// The span's length comes from the array itself, so a line added to kMainMenu is returned with no
// other change.
std::span<const MenuLine> MainMenuResource()
{
    return kMainMenu;
}

// Several keys share one id (Ctrl+C and Ctrl+Ins both give ID_EDIT_COPY). Camera keys use the
// *_KEY ids rather than the menu's: Ctrl+R sends 32774 while the menu item sends 32773.
std::span<const AccelEntry> AcceleratorResource()
{
    return kAccelerators;
}
