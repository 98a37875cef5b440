#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// Operator texts by numeric id, as the resource table of the program defines them.
// The ids are part of the program's vocabulary: other modules refer to texts by id.

// The application's title (with its leading space: message boxes and the profile use it as it
// is) and the company the profile is kept under.
inline constexpr unsigned IDS_APP_TITLE = 57344;
inline constexpr unsigned IDS_COMPANY = 57346;

// The document template's string: seven fields separated by "\n" (window title, document
// name, new-file type name, file-dialog filter, extension, file type id, file type name).
inline constexpr unsigned IDR_MAINFRAME = 128;

// Status-bar prompts of menu commands share the commands' ids; the text before "\n" is shown.
// The width of the status bar's COM pane is that of this text.
inline constexpr unsigned IDS_INDICATOR_COM = 59142;

// Settings files.
inline constexpr unsigned IDS_SAVE_CHANGES = 61700;  // "Save changes to %1?"
inline constexpr unsigned IDS_UNEXPECTED_FILE_FORMAT = 61728;
inline constexpr unsigned IDS_FILE_TYPE_MISMATCH = 62100;

// Progress and idle texts.
inline constexpr unsigned IDS_UPLOADING = 62000;  // "Uploading %1 data from camera..."
inline constexpr unsigned IDS_SENDING = 62001;    // "Sending %1 data to camera..."
inline constexpr unsigned IDS_READY = 62002;

// Long camera work: headings, steps, the retry notice and how far a stopped job got.
inline constexpr unsigned IDS_JOB_READ_ALL = 63000;   // "Reading the camera's settings"
inline constexpr unsigned IDS_JOB_WRITE_ALL = 63001;  // "Writing the settings to the camera"
inline constexpr unsigned IDS_JOB_OPEN = 63002;       // "Opening %1"
inline constexpr unsigned IDS_JOB_READING = 63010;    // "Reading %1 of %2: %3"
inline constexpr unsigned IDS_JOB_WRITING = 63011;    // "Writing %1 of %2: %3"
inline constexpr unsigned IDS_NO_ANSWER = 63020;  // "No answer from the camera - attempt %1 of %2"
inline constexpr unsigned IDS_STOPPING = 63021;   // "Stopping after the exchange in progress..."
inline constexpr unsigned IDS_READ_STOPPED = 63030;   // "Reading stopped: %1 of %2 ..."
inline constexpr unsigned IDS_WRITE_STOPPED = 63031;  // "Writing stopped: %1 of %2 ..."

// Runs over the register editor's rows: headings, steps and how far a stopped run got.
inline constexpr unsigned IDS_JOB_REG_READ_ALL = 63003;   // "Reading the camera's registers"
inline constexpr unsigned IDS_JOB_REG_WRITE_ALL = 63004;  // "Writing the registers to the camera"
inline constexpr unsigned IDS_JOB_REG_READING = 63012;    // "Reading row %1 of %2: address %3"
inline constexpr unsigned IDS_JOB_REG_WRITING = 63013;    // "Writing row %1 of %2: address %3"
inline constexpr unsigned IDS_REG_READ_STOPPED = 63032;   // "Reading stopped: %1 of %2 rows ..."
inline constexpr unsigned IDS_REG_WRITE_STOPPED = 63033;  // "Writing stopped: %1 of %2 rows ..."

// Reading the white-spot table: heading, steps and how far a stopped listing got.
inline constexpr unsigned IDS_JOB_WS_LIST = 63040;      // "Reading the white spot list"
inline constexpr unsigned IDS_JOB_WS_READING = 63041;   // "Reading spot %1 of at most %2"
inline constexpr unsigned IDS_WS_LIST_STOPPED = 63042;  // "Listing stopped: %1 spots read ..."

// FACTORY SET and CHECK: headings, the wait's steps, how far a stopped one got, a log that
// could not take its line.
inline constexpr unsigned IDS_JOB_FACTORY_SET = 63050;        // "Returning the camera to its ..."
inline constexpr unsigned IDS_JOB_CHECK = 63051;              // "Checking the camera against ..."
inline constexpr unsigned IDS_JOB_FACTORY_WAITING = 63052;    // "Waiting ..., read %1 of %2: %3"
inline constexpr unsigned IDS_FACTORY_SET_STOPPED = 63053;    // "Factory set stopped after %1 ..."
inline constexpr unsigned IDS_CHECK_STOPPED = 63054;          // "Check stopped before ..."
inline constexpr unsigned IDS_CHECK_LOG_NOT_WRITTEN = 63055;  // "%1 could not be written: %2..."

// The factory adjustment window: its jobs, what a stopped read got, why a measurement or an
// adjustment could not go on, and where the log went.
inline constexpr unsigned IDS_JOB_ADJ_READ = 63060;          // "Reading the adjustment values"
inline constexpr unsigned IDS_JOB_ADJ_RESET = 63061;         // "Reading the camera and setting ..."
inline constexpr unsigned IDS_JOB_ADJ_READING = 63062;       // "Step %1 of %2: %3"
inline constexpr unsigned IDS_ADJ_STEP_REGISTER = 63063;     // "register %1"
inline constexpr unsigned IDS_ADJ_STEP_RESTORE = 63064;      // "putting the measurement ..."
inline constexpr unsigned IDS_ADJ_READ_STOPPED = 63065;      // "Reading stopped after %1 of %2 ..."
inline constexpr unsigned IDS_ADJ_BAD_REPLY = 63066;         // "Register %1: the camera answered ..."
inline constexpr unsigned IDS_ADJ_CYCLE_FAILED = 63067;      // "Level detection stopped: ..."
inline constexpr unsigned IDS_ADJ_EMPTY_AREA = 63068;        // "No level measured: ..."
inline constexpr unsigned IDS_ADJ_GAIN_AT_LIMIT = 63069;     // "ADJUST GAIN LEFT is at %1 ..."
inline constexpr unsigned IDS_ADJ_DARK_CHANNEL = 63070;      // "Dark channel %1: ..."
inline constexpr unsigned IDS_ADJ_FINISHED = 63071;          // "Automatic adjustment finished ..."
inline constexpr unsigned IDS_ADJ_LOGGED = 63072;            // "Serial number %1 logged in %2"
inline constexpr unsigned IDS_ADJ_LOG_NOT_OPENED = 63073;    // "%1 could not be opened: %2"
inline constexpr unsigned IDS_ADJ_LOG_NOT_WRITTEN = 63074;   // "%1 could not be written: %2 ..."

// Whether the values shown are the camera's, how the last exchange went, and why a settings
// file could not be opened.
inline constexpr unsigned IDS_VALUES_NOT_READ = 63100;         // "Not read from the camera"
inline constexpr unsigned IDS_VALUES_FROM_CAMERA = 63101;      // "Camera values"
inline constexpr unsigned IDS_VALUES_NOT_READ_TIP = 63102;     // "The values shown may differ ..."
inline constexpr unsigned IDS_VALUES_FROM_CAMERA_TIP = 63103;  // "The values shown are the ..."
inline constexpr unsigned IDS_TITLE_NOT_READ = 63104;          // "%1 - not read from the camera"
inline constexpr unsigned IDS_VALUES_PANE_NAME = 63105;        // "Source of the values shown"
inline constexpr unsigned IDS_COM_NO_ANSWER = 63106;           // "%1 - no answer"
inline constexpr unsigned IDS_COM_FAILED = 63107;              // "%1 - error"
inline constexpr unsigned IDS_COM_FAILED_TIP = 63108;          // "The last exchange with the ..."
inline constexpr unsigned IDS_CANNOT_OPEN_FILE = 63109;        // "Cannot open the settings ..."
inline constexpr unsigned IDS_FILE_NOT_FOUND = 63110;          // "The file does not exist."
inline constexpr unsigned IDS_FILE_PATH_NOT_FOLDER = 63111;    // "A part of its path is not ..."
inline constexpr unsigned IDS_FILE_NO_PERMISSION = 63112;      // "You do not have permission ..."
inline constexpr unsigned IDS_FILE_IS_FOLDER = 63113;          // "It is a folder, not a file."
inline constexpr unsigned IDS_FILE_NOT_REGULAR = 63114;        // "It is not an ordinary file ..."
inline constexpr unsigned IDS_FILE_TOO_LARGE = 63115;          // "It is too large to be ..."
inline constexpr unsigned IDS_FILE_LINK_LOOP = 63116;          // "Its symbolic links lead ..."
inline constexpr unsigned IDS_FILE_NAME_TOO_LONG = 63117;      // "Its name is too long."
inline constexpr unsigned IDS_FILE_READ_ERROR = 63118;         // "The disk or the network ..."
inline constexpr unsigned IDS_FILE_OTHER_ERROR = 63119;        // "It could not be read: %1."

// Serial ports: why one did not open (shown under the error text), where a COM port's device
// comes from, and the port mapping window's messages.
inline constexpr unsigned IDS_PORT_DETAIL_LINE = 63140;        // "COM %1: %2 (%3)"
inline constexpr unsigned IDS_PORT_SET_BY = 63141;             // "set by %1"
inline constexpr unsigned IDS_PORT_FROM_PROFILE = 63142;       // "from the profile's %1"
inline constexpr unsigned IDS_PORT_DEFAULT = 63143;            // "default"
inline constexpr unsigned IDS_PORT_NOT_FOUND = 63144;          // "No such device: nothing ..."
inline constexpr unsigned IDS_PORT_NO_HARDWARE = 63145;        // "No such device: no serial ..."
inline constexpr unsigned IDS_PORT_IN_USE = 63146;             // "In use by another program."
inline constexpr unsigned IDS_PORT_IN_USE_BY = 63147;          // "In use by another program: %1."
inline constexpr unsigned IDS_PORT_HOLDER = 63148;             // "%1 (process %2)"
inline constexpr unsigned IDS_PORT_DENIED_GROUP = 63149;       // "Permission denied. Join the %1 ..."
inline constexpr unsigned IDS_PORT_DENIED_MODE = 63150;        // "Permission denied: ... (mode %1)"
inline constexpr unsigned IDS_PORT_NOT_SERIAL = 63151;         // "Not a serial device."
inline constexpr unsigned IDS_PORT_MODEM_LINES = 63152;        // "The handshake lines ...: %1."
inline constexpr unsigned IDS_PORT_OPEN_FAILED = 63153;        // "Cannot open it: %1."
inline constexpr unsigned IDS_PORT_BAD_PROFILE_ENTRY = 63154;  // "The profile's entry is no ..."
inline constexpr unsigned IDS_PORT_NOT_PRESENT = 63155;        // "not present"
inline constexpr unsigned IDS_PORT_PROFILE_NOT_WRITTEN = 63156;  // "The profile could not be ..."
inline constexpr unsigned IDS_PORT_ASSIGNED = 63157;           // "COM %1 is now %2."
inline constexpr unsigned IDS_PORT_MOVED = 63158;              // "COM %1 is now %2 (no longer ..."
inline constexpr unsigned IDS_PORT_UNASSIGNED = 63159;         // "COM %1 is back to its default ..."
inline constexpr unsigned IDS_PORT_ENV_WINS = 63160;           // "%1 is set, so COM %2 stays ..."
inline constexpr unsigned IDS_PORT_NONE_FOUND = 63161;         // "No serial devices found."
inline constexpr unsigned IDS_PORT_PRESENT = 63162;            // "present"
inline constexpr unsigned IDS_PORT_REFUSED = 63163;            // "refused"
inline constexpr unsigned IDS_PORT_FOUND = 63164;              // "%1 serial devices found."
inline constexpr unsigned IDS_PORT_DENIED_IN_USE = 63165;      // "Access denied: most likely ..."

// The line monitor: its View command (the prompt shares the command id) and its window.
inline constexpr unsigned IDS_LINE_MONITOR_PROMPT = 63200;  // "Show every byte to and from ..."
inline constexpr unsigned IDS_LINE_MONITOR_TITLE = 63201;   // "Line Monitor"
inline constexpr unsigned IDS_LM_COL_TIME = 63202;          // "Time"
inline constexpr unsigned IDS_LM_COL_DIRECTION = 63203;     // "Direction"
inline constexpr unsigned IDS_LM_COL_BYTES = 63204;         // "Bytes"
inline constexpr unsigned IDS_LM_COL_MEANING = 63205;       // "Meaning"
inline constexpr unsigned IDS_LM_PAUSE = 63206;             // "&Pause"
inline constexpr unsigned IDS_LM_CLEAR = 63207;             // "C&lear"
inline constexpr unsigned IDS_LM_COPY = 63208;              // "&Copy"
inline constexpr unsigned IDS_LM_SAVE = 63209;              // "Sa&ve as Text..."
inline constexpr unsigned IDS_LM_SHOW = 63210;              // "&Show:"
inline constexpr unsigned IDS_LM_SHOW_ALL = 63211;          // "All lines"
inline constexpr unsigned IDS_LM_SHOW_ERRORS = 63212;       // "Errors only"
inline constexpr unsigned IDS_LM_SHOW_PARAM = 63213;        // "%1 (%2)"
inline constexpr unsigned IDS_LM_SAVE_TITLE = 63214;        // "Save the Line Monitor as Text"
inline constexpr unsigned IDS_LM_SAVE_FILTER = 63215;       // "Text Files (*.txt);;All Files (*)"
inline constexpr unsigned IDS_LM_SAVE_FAILED = 63216;       // "The lines were not saved. %1"
inline constexpr unsigned IDS_LM_HELD = 63217;              // "Paused: %1 new lines held"
inline constexpr unsigned IDS_LM_COUNT = 63218;             // "%1 of %2 lines shown"
inline constexpr unsigned IDS_LM_TABLE_NAME = 63219;        // "Lines on the camera line"
inline constexpr unsigned IDS_LM_PAUSE_TIP = 63220;         // "Stop adding lines to the list ..."
inline constexpr unsigned IDS_LM_CLEAR_TIP = 63221;         // "Empty the list"
inline constexpr unsigned IDS_LM_COPY_TIP = 63222;          // "Copy the selected lines as text"
inline constexpr unsigned IDS_LM_SAVE_TIP = 63223;          // "Save the lines shown as a text ..."
inline constexpr unsigned IDS_LM_SHOW_TIP = 63224;          // "Which lines to show"
inline constexpr unsigned IDS_LM_WALL_CLOCK = 63225;        // "%1 ms after the monitor opened, ..."
inline constexpr unsigned IDS_LM_STATUS_NAME = 63226;       // "Line monitor status"

// Settings as text: the two File commands (their prompts share the command ids), the text
// file's filter, and the comparison window.
inline constexpr unsigned IDS_EXPORT_TEXT_PROMPT = 63230;    // "Save the settings as text ..."
inline constexpr unsigned IDS_COMPARE_FILE_PROMPT = 63231;   // "Compare the settings with ..."
inline constexpr unsigned IDS_SETTINGS_TEXT_FILTER = 63232;  // "Settings Text (*.json)"
inline constexpr unsigned IDS_EXPORT_TEXT_DONE = 63233;      // "Settings saved as text in %1"
inline constexpr unsigned IDS_COMPARE_TITLE = 63234;         // "Compare with %1"
inline constexpr unsigned IDS_COMPARE_NONE = 63235;          // "No differences"
inline constexpr unsigned IDS_COMPARE_SOME = 63236;          // "Parameters that differ ...: %2"
inline constexpr unsigned IDS_COMPARE_LIST_NAME = 63237;     // "Differences"
inline constexpr unsigned IDS_COMPARE_COL_INDEX = 63238;     // "Index"
inline constexpr unsigned IDS_COMPARE_COL_NAME = 63239;      // "Parameter"
inline constexpr unsigned IDS_COMPARE_COL_PANEL = 63240;     // "Panel"

// Error texts: 62101..62129 (62127 is the "ERROR - %1" wrapper, not a code).
inline constexpr unsigned IDS_ERROR_FIRST = 62101;
inline constexpr unsigned IDS_ERROR_WRAPPER = 62127;

// Returns the text with that id, or an empty view when the table has no such entry.
std::string_view LoadString(unsigned id);

// Replaces "%1".."%9" in fmt with the matching argument (missing arguments become empty).
// "%%" is not special: the program's texts never escape a percent sign.
std::string FormatString(std::string_view fmt, std::initializer_list<std::string_view> args);
