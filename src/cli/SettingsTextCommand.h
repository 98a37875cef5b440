#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "model/SettingsFile.h"

// velancam-cli export, import and diff: settings files as text, and what differs between two
// sets of settings.
//
//   export [FILE.qx] [--json]   the values of FILE, or the camera's (read-all), as lines or JSON
//   import FILE.json OUT.qx     a settings text turned into a settings file
//   diff A B [--json]           A and B are settings files, or one of them the word "camera"
//
// Exit status: 0 done (diff: no differences); 1 diff: differences; 64 wrong words; 65 a
// settings file or text refused (nothing written); 66 a file that cannot be read; 73 OUT could
// not be written; a camera failure's code; 128 + the signal that stopped a read-all.

// The word that stands for the camera in place of a file.
inline constexpr const char* SETTINGS_SOURCE_CAMERA = "camera";

inline constexpr int EXIT_DIFFERENT = 1;

struct SettingsTextArgs {
    std::string command;
    std::vector<std::string> sources;  // export: 0 or 1 file; diff: 2, one may be "camera"
    std::string textFile;              // import
    std::string outFile;               // import
    bool json = false;                 // --json among the command's words
};

bool IsSettingsTextCommand(const std::string& command);

// Returns an empty string or what is wrong.
std::string ParseSettingsTextArgs(const std::string& command, const std::vector<std::string>& args,
                                  SettingsTextArgs& parsed);

bool SettingsTextNeedsCamera(const SettingsTextArgs& args);

// Reads every setting from the camera as the program's read-all does: 0, or the exit status.
using CameraSettingsReader = std::function<int(SettingsValues& values)>;

// Runs the command; the reader is used only by commands that need the camera.
int RunSettingsTextCommand(const SettingsTextArgs& args, bool json,
                           const CameraSettingsReader& readCamera, std::ostream& out,
                           std::ostream& err);
