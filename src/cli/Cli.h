#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

// velancam-cli: the settings model and the camera link for scripts and test stations.

// Exit statuses besides 0 (success) and the error codes of failed camera operations (2..27).
inline constexpr int EXIT_USAGE = 64;          // the command line is wrong
inline constexpr int EXIT_FILE_REFUSED = 65;   // a settings file that is not accepted
inline constexpr int EXIT_NO_INPUT = 66;       // a file that cannot be read
inline constexpr int EXIT_CANNOT_CREATE = 73;  // a file that cannot be written
inline constexpr int EXIT_FACTORY_BUSY = 75;   // factory-set: FACTORY SETTING stayed 1
inline constexpr int EXIT_CHECK_NG = 76;       // check: settings differ from the defaults

struct CliOptions {
    enum class Path { None, Com, Device, CameraLink, Simulate };
    Path path = Path::None;
    int com = 0;
    std::string device;  // --device or --cl-lib
    bool json = false;
    bool trace = false;
    bool help = false;
    std::string command;
    std::vector<std::string> args;
};

// Parses the words after the program name. Returns an empty string or what is wrong.
std::string ParseCliArgs(const std::vector<std::string>& words, CliOptions& options);

// Runs a parsed command line; returns the exit status.
int RunCli(const CliOptions& options, std::ostream& out, std::ostream& err);

const char* CliHelp();

// Text for JSON strings. Names and file names are kept as the UTF-8 they are; bytes that are
// not part of valid UTF-8, and with Raw every byte above 0x7F (camera data is no text
// encoding), become \u00XX; every control byte and DEL is escaped: always valid JSON.
enum class JsonBytes { Utf8Text, Raw };
std::string JsonString(std::string_view s, JsonBytes kind = JsonBytes::Utf8Text);

// A whole number as the command line takes it: an optional sign, then decimal digits or 0x and
// hexadecimal digits, nothing else, within lo..hi. False for anything else.
bool ParseCliNumber(std::string_view text, long long lo, long long hi, int& out);

// SIGINT and SIGTERM let the exchange in progress finish and stop multi-parameter work before
// the next parameter (exit status 128 + the signal); a second signal ends the program at once.
void InstallCliStopHandlers();
