#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// velancam-cli: the settings model and the camera link for scripts and test stations.

// Exit statuses besides 0 (success) and the error codes of failed camera operations (2..27).
inline constexpr int EXIT_USAGE = 64;          // the command line is wrong
inline constexpr int EXIT_FILE_REFUSED = 65;   // a settings file that is not accepted
inline constexpr int EXIT_NO_INPUT = 66;       // a file that cannot be read
inline constexpr int EXIT_CANNOT_CREATE = 73;  // a file that cannot be written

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
