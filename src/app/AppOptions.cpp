/*
 * Reads the program's command-line words in two passes. PreScanAppArgs picks out only the simulate
 * and help switches. ParseAppArgs takes everything (switches and at most one settings file name)
 * into an AppOptions. AppUsage builds the help text once, splicing in the default COM port form,
 * and returns a pointer into that static string.
 */
#include "app/AppOptions.h"

#include "link/platform/posix/ComPortMap.h"

std::string ParseAppArgs(const std::vector<std::string>& words, AppOptions& options)
{
    // After "--", every later word is a file name even if it starts with '-', so "-- -x" opens a
    // file named "-x".
    bool optionsEnded = false;
    for (const std::string& w : words) {
        if (!optionsEnded && w == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && w == "--simulate") {
            options.simulate = true;
        } else if (!optionsEnded && (w == "--help" || w == "-h")) {
            options.help = true;
        } else if (!optionsEnded && w.size() > 1 && w[0] == '-') {
            return "unknown option '" + w + "'";
        } else if (!options.file.empty()) {
            // A second file name is refused even when it comes after "--".
            return "only one settings file can be opened";
        } else if (w.empty()) {
            return "the settings file name is empty";
        } else {
            options.file = w;
        }
    }
    // An empty string means accepted. On a refusal, fields set by earlier words stay set in
    // options.
    return {};
}

AppOptions PreScanAppArgs(const std::vector<std::string>& words)
{
    AppOptions options;
    for (const std::string& w : words) {
        // Stops at "--" just as ParseAppArgs does, so "-- --help" names a file rather than asking
        // for help.
        if (w == "--") {
            break;
        }
        // The OR keeps a switch once seen, so repeated switches are harmless.
        options.simulate = options.simulate || w == "--simulate";
        options.help = options.help || w == "--help" || w == "-h";
    }
    return options;
}

const char* AppUsage()
{
    // The system's own name for a COM port differs: /dev/ttyS<N-1> here, \\.\COM<N> on Windows.
    static const std::string usage =
        std::string(
            "Usage: velancam [--simulate] [FILE]\n"
            "\n"
            "Service and control program for the VELANCAM-SX camera. It asks how to reach the\n"
            "camera (a COM port or a Camera Link board), reads every setting from it and shows\n"
            "them. FILE is a settings file (.qx) to open and send to the camera at start-up.\n"
            "\n"
            "  --simulate   play a camera inside the program; COM 1 reaches it\n"
            "  --help       show this text\n"
            "\n"
            "COM port n is the device in $VELANCAM_COMn, else the profile entry Ports/COMn,\n"
            "else ") +
        DEFAULT_COM_PORT_FORM +
        ". Started as velancam-service, the program offers the service\n"
        "commands in its menu.\n"
        "\n"
        "Exit status: 0 normally, 1 when the connection dialog was cancelled, 2 when the\n"
        "settings file could not be opened or the simulation could not start, 64 for a\n"
        "usage error.\n";
    // The string is static and built on the first call, so the pointer stays valid after return.
    return usage.c_str();
}
