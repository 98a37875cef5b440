/*
 * Maps numeric ids to fixed texts and fills numbered placeholders in them. LoadString finds a text
 * by binary search in a constant table kept in ascending id order, and a compile-time check stops
 * the build if that order is broken. FormatString makes one pass over a text and replaces each
 * placeholder from %1 to %9 with the argument at that position. A text from LoadString that holds
 * placeholders can be passed to FormatString with its arguments in order.
 */
#include "resources/StringTable.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace {

// One row of the table. The text views a string literal, which has static storage, so a view
// handed out by LoadString stays valid for the whole run.
struct StringEntry {
    // The lookup key. LoadString can find it only because the rows are in ascending id order. If
    // two rows shared an id, the first of them would always be returned.
    unsigned id;
    // Some texts hold several parts separated by '\n'; splitting them is left to the caller.
    // Others hold %1 to %9 placeholders meant for FormatString.
    std::string_view text;
};

// Sorted by id. Texts are the program's own and are kept byte for byte.
constexpr StringEntry kStrings[] = {
    {128,
     "VELANCAM-SX\n\nVELANCAM-SX\nNorvik-QX Files (*.qx)\n.qx\nQX_VL.Document\nQX-VL Document"},
    {32772, "Select A Communication Port\nSetup Port"},
    {32773, "Read Every Camera Data From Camera\nRead"},
    {32775, "Write Every Camera Data To Camera\nWrite"},
    {32777, "Send or Receive Message Manually\nManual"},
    {32779, "Adjust Camera Data\nCommand"},
    {57344, " VELANCAM-SX"},
    {57346, "Norvik Inc."},
    {57601, "Open a settings file\nOpen"},
    {57603, "Save the settings to their file\nSave"},
    {57604, "Save the settings under a new name\nSave As"},
    {57616, "Open this settings file"},
    {57617, "Open this settings file"},
    {57618, "Open this settings file"},
    {57619, "Open this settings file"},
    {57664, "Show the program's version\nAbout"},
    {57665, "Quit the program, asking to save changed settings\nExit"},
    {59142, "COM8"},
    {61700, "Save changes to %1?"},
    {61728, "Unexpected file format."},
    {62000, "Uploading %1 data from camera..."},
    {62001, "Sending %1 data to camera..."},
    {62002, "Ready"},
    {62100, "File type mismatch.\nFile \"%1\" does not contain data for %2 apprication."},
    {62101, "OK, No error present!"},
    {62102, "This should be a software error."},
    {62103, "Communication port number invalid."},
    {62104, "Communication port not opened."},
    {62105, "Can not open communciation port."},
    {62106, "Communication time out detected.\nCheck the connection."},
    {62107, "Bad chacter size specified in sending/receiving data to the camera unit."},
    {62108, "Missing overlap operation for reading/writing data to the specified port."},
    {62109, "Purge operation failure for communication port."},
    {62110, "Serial line break condition detected."},
    {62111, "Framing error detected on camera communication."},
    {62112, "Serial communication I/O error."},
    {62113, "General software error (?). I do not know the cause."},
    {62114, "Character overrun detected on serial communciation."},
    {62115, "Receiver buffer full."},
    {62116, "Parity error detected in received data."},
    {62117, "Transmit buffer full."},
    {62118, "Unselected parallel device."},
    {62119, "Time out on parallel device."},
    {62120, "Paper empty."},
    {62121, "Unexpected character received from camera unit."},
    {62122, "Bad character size in received packet from camera unit."},
    {62123, "No STX character found in received data from camera unit."},
    {62124, "No ETX character found in received data."},
    {62125, "Invalid character type found in received data from camera unit."},
    {62126, "Check sum code mismatched in received data from camera unit."},
    {62127, "ERROR - %1"},
    {62128, "Illegal message size of transmission data. "},
    {62129, "Too long message received."},
    {62201, "SHUTTER SPEED"},
    {62202, "TRIGGER MODE"},
    {62204, "TRIGGER POLARITY"},
    {62207, "GAIN LEVEL"},
    {62208, "BLACK LEVEL"},
    {62231, "(Reserved)"},
    {62238, "DATA BIT"},
    {62240, "Programable Shutter"},
    {62241, "VD/FVAL"},
    {62242, "Adjust GAIN"},
    {62244, "Partial Scan Start"},
    {62245, "Partial Scan Width"},
    {62246, "Partial Scan ON/OFF"},
    {62247, "HD/LVAL"},
    {62249, "AGC ON/OFF"},
    {62250, "GAMMA ON/OFF"},
    {62251, "WHITE BALNCE MODE"},
    {62252, "RED GAIN"},
    {62253, "BLUE GAIN"},
    {62254, "RED SATURATION"},
    {62255, "CYAN SATURATION"},
    {62256, "GREEN SATURATION"},
    {62257, "MA SATURATION"},
    {62258, "BLUE SATURATION"},
    {62259, "YE SATU"},
    {62260, "RED HUE"},
    {62261, "CY HUE"},
    {62262, "GREEN HUE"},
    {62263, "MA HUE"},
    {62264, "BLUE HUE"},
    {62265, "YE HUE"},
    {62266, "RED PAINT"},
    {62267, "GREEN PAINT"},
    {62268, "BLUE PAINT"},
    {62269, "VIDEO LEVEL"},
    {62270, "SHARPNESS"},
    {62271, "GAMMA LEVEL"},
    {62272, "MASKING ON/OFF"},
    {62273, "SHARPNESS ON/OFF"},
    {62274, "PAINT ON/OFF"},
    {62275, "FLASH/VD"},
    {62276, "TRIGGER SOURCE"},
    {62277, "CAMERA INFORMATIION"},
    {62278, "KNEE"},
    {62279, "KNEE POINT"},
    {62280, "KNEE SLOPE"},
    {62281, "VSUB"},
    {62282, "PIXEL GAIN"},
    {62283, "ADJUST GAIN"},
    {62284, "TEST PATTERN"},
    {62285, "USER ADJUST ON/OFF"},
    {62286, "FACTORY SETTING"},
    {62287, "WHITE SPOT CORRECTION ON/OFF"},
    {62288, "WHITE SPOT DETECT THRETHOLD"},
    {62289, "WHITE SPOT DETECTION START"},
    {62290, "SHADING CORRECTION ON/OFF"},
    {62291, "SHADING DETECTION START"},
    {63000, "Reading the camera's settings"},
    {63001, "Writing the settings to the camera"},
    {63002, "Opening %1"},
    {63003, "Reading the camera's registers"},
    {63004, "Writing the registers to the camera"},
    {63010, "Reading %1 of %2: %3"},
    {63011, "Writing %1 of %2: %3"},
    {63012, "Reading row %1 of %2: address %3"},
    {63013, "Writing row %1 of %2: address %3"},
    {63020, "No answer from the camera - attempt %1 of %2"},
    {63021, "Stopping after the exchange in progress..."},
    {63030, "Reading stopped: %1 of %2 parameters read from the camera."},
    {63031, "Writing stopped: %1 of %2 parameters written to the camera."},
    {63032, "Reading stopped: %1 of %2 rows read from the camera."},
    {63033, "Writing stopped: %1 of %2 rows written to the camera."},
    {63040, "Reading the white spot list"},
    {63041, "Reading spot %1 of at most %2"},
    {63042, "Listing stopped: %1 spots read from the camera."},
    {63050, "Returning the camera to its factory settings"},
    {63051, "Checking the camera against its factory settings"},
    {63052, "Waiting for the camera, read %1 of %2: %3"},
    {63053, "Factory set stopped after %1 of %2 reads; the camera may still be resetting."},
    {63054, "Check stopped before everything was read: nothing was compared or logged."},
    {63055, "%1 could not be written: %2\nThe check passed, but no line was added."},
    {63060, "Reading the adjustment values"},
    {63061, "Reading the camera and setting its defaults"},
    {63062, "Step %1 of %2: %3"},
    {63063, "register %1"},
    {63064, "putting the measurement registers back"},
    {63065, "Reading stopped after %1 of %2 steps; the window shows what was read so far."},
    {63066, "Register %1: the camera answered \"%2\", which is not a number; 0 is used."},
    {63067, "Level detection stopped: an exchange with the camera failed. Press LEVEL DETECT START to begin again."},
    {63068, "No level measured: the detect area is %1 x %2 pixels. Set WIDTH and HEIGHT."},
    {63069, "ADJUST GAIN LEFT is at its limit (%1): the green level %2 cannot come nearer the target %3."},
    {63070, "Dark channel %1: its pixel gain is kept. Check the light and the detect area."},
    {63071, "Automatic adjustment finished after %1 measurements."},
    {63072, "Serial number %1 logged in %2"},
    {63073, "%1 could not be opened: %2"},
    {63074, "%1 could not be written: %2\nThe serial number is in the camera, but no line was added."},
    {63100, "Not read from the camera"},
    {63101, "Camera values"},
    {63102, "The values shown may differ from the camera's: they were not read from it, or reading or writing all settings did not finish, or a settings file was not taken. Read From Camera (Ctrl+R) shows the camera's own values."},
    {63103, "The values shown are the camera's: all settings were last read from it or written to it completely."},
    {63104, "%1 - not read from the camera"},
    {63105, "Source of the values shown"},
    {63106, "%1 - no answer"},
    {63107, "%1 - error"},
    {63108, "The last exchange with the camera failed:\n%1"},
    {63109, "Cannot open the settings file \"%1\".\n%2"},
    {63110, "The file does not exist."},
    {63111, "A part of its path is not a folder."},
    {63112, "You do not have permission to read it."},
    {63113, "It is a folder, not a file."},
    {63114, "It is not an ordinary file but a device, a pipe or a socket."},
    {63115, "It is too large to be a settings file, which has %1 bytes."},
    {63116, "Its symbolic links lead round in a circle."},
    {63117, "Its name is too long."},
    {63118, "The disk or the network failed while it was read."},
    {63119, "It could not be read: %1."},
    {63140, "COM %1: %2 (%3)"},
    {63141, "set by %1"},
    {63142, "from the profile's %1"},
    {63143, "default"},
    {63144, "No such device: nothing is there. Is the serial adapter plugged in?"},
    {63145, "No such device: no serial port answers behind this device file."},
    {63146, "In use by another program."},
    {63147, "In use by another program: %1."},
    {63148, "%1 (process %2)"},
    {63149, "Permission denied. Join the %1 group: sudo usermod -aG %1 $USER, then log in again."},
    {63150, "Permission denied: the device file's permissions (mode %1) let you neither read nor write it."},
    {63151, "Not a serial device."},
    {63152, "The handshake lines (DTR, RTS) could not be raised: %1."},
    {63153, "Cannot open it: %1."},
    {63154, "The profile's entry is no device path: it must begin with / and hold no control characters."},
    {63155, "not present"},
    {63156, "The profile could not be written: %1"},
    {63157, "COM %1 is now %2."},
    {63158, "COM %1 is now %2 (no longer COM %3)."},
    {63159, "COM %1 is back to its default, %2."},
    {63160, "%1 is set, so COM %2 stays %3 while it is."},
    {63161, "No serial devices found."},
    {63162, "present"},
    {63163, "refused"},
    {63164, "%1 serial devices found."},
};

// std::is_sorted can be evaluated at compile time, so a row put out of order fails the build.
// Without this check, lower_bound could silently miss ids. Equal neighbouring ids still pass,
// because the check uses a strict less-than.
static_assert(std::is_sorted(std::begin(kStrings), std::end(kStrings),
                             [](const StringEntry& a, const StringEntry& b) {
                                 // This is the same strict ordering by id that LoadString's search
                                 // relies on, so the check and the lookup agree.
                                 return a.id < b.id;
                             }));

}  // namespace

// Returns the text stored for an id, or an empty view when no row has that id. For example, 62202
// returns its text. 62203 lies in a gap between 62202 and 62204, so it returns an empty view.
std::string_view LoadString(unsigned id)
{
    // The comparator takes the row first and the bare id second, which is the order lower_bound
    // passes them. The search lands on the first row whose id is not less than the key, in
    // logarithmic time.
    const auto* it =
        std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                         [](const StringEntry& e, unsigned key) { return e.id < key; });
    // There are two ways to miss. A key above the last id, such as 70000, leaves the iterator at
    // the end of the table. A key that falls in a gap lands on the next larger id, which then does
    // not match.
    if (it == std::end(kStrings) || it->id != id) {
        // An empty view tells a missing id apart from nothing else. Callers that need a text
        // should check for it.
        return {};
    }
    // The returned view refers to the constant table itself, not to a copy.
    return it->text;
}

// Replaces every %1 to %9 in fmt with the matching argument and copies every other character as it
// is. For example, "Reading %1 of %2: %3" with {"4", "12", "GAIN"} becomes "Reading 4 of 12:
// GAIN". A placeholder that appears twice, as %1 does in 63149, is filled both times. Arguments
// are inserted as they are, so a '%' inside one is not read as a placeholder.
std::string FormatString(std::string_view fmt, std::initializer_list<std::string_view> args)
{
    std::string out;
    // The pattern's length is only a first guess at the size. Longer arguments make the string
    // grow past it.
    out.reserve(fmt.size());
    for (size_t i = 0; i < fmt.size(); ++i) {
        // Checking i + 1 first keeps a trailing '%' from reading past the end; such a '%' is
        // copied as it is. Only one digit is read, so "%10" is the first argument followed by '0',
        // and "%0" or "%%" stays literal.
        if (fmt[i] == '%' && i + 1 < fmt.size() && fmt[i + 1] >= '1' && fmt[i + 1] <= '9') {
            // The digit is counted from one, so '1' maps to index 0.
            const size_t n = static_cast<size_t>(fmt[i + 1] - '1');
            // A placeholder with no matching argument is dropped. For example, "%3" with two
            // arguments vanishes from the output.
            if (n < args.size()) {
                out.append(*(args.begin() + n));
            }
            // Skips the digit so it is not also copied after the inserted argument.
            ++i;
        } else {
            out.push_back(fmt[i]);
        }
    }
    return out;
}
