#pragma once

#include <string>
#include <vector>

// What the desktop program takes from its command line (after the toolkit's own options):
//   velancam [--simulate] [--] [FILE]
struct AppOptions {
    bool simulate = false;  // play the camera in-process and point COM 1 at it
    bool help = false;
    std::string file;  // a settings file to open instead of a new document
};

// Exit statuses of the program.
inline constexpr int EXIT_CONNECTION_CANCELLED = 1;  // the connection dialog was not left with OPEN
inline constexpr int EXIT_START_FAILED = 2;  // the named settings file or the simulation failed
inline constexpr int EXIT_APP_USAGE = 64;

// Returns "" or the reason the words were refused.
std::string ParseAppArgs(const std::vector<std::string>& words, AppOptions& options);

// Looks only for --simulate and --help, before anything else has looked at the command line:
// the simulated camera must exist before the toolkit starts, and help needs no display.
AppOptions PreScanAppArgs(const std::vector<std::string>& words);

const char* AppUsage();

// The environment variable that lets the connection dialog answer by itself ("open" or
// "cancel"), for unattended runs such as tests of the program as a whole.
inline constexpr const char* CONNECTION_ANSWER_VARIABLE = "VELANCAM_TEST_CONNECTION";
