#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/SettingsFile.h"

// The 84 values of a settings file as text people and scripts can read, keep under version
// control and edit: JSON, which can be read back into a settings file, and plain lines.
//
//   {"format": "VELANCAM-SX settings", "version": 1, "parameters": [
//     {"index": 5, "name": "GAIN LEVEL", "value": 80, "shown": "2.8640 dB"}, ...]}
//
// "shown" is the value as the panel shows it (null where the panel shows nothing for it); it
// is only for people and is not read back. The rows may come in any order, but every index
// exactly once.

inline constexpr std::string_view SETTINGS_TEXT_FORMAT = "VELANCAM-SX settings";
inline constexpr int SETTINGS_TEXT_VERSION = 1;

// The values a row may take in a settings text: the parameter's range, widened by the values
// the panel's own buttons write (PAINT BLACK ON writes 1 into a row whose range ends at 0), so
// that whatever the panel can set can be read back.
struct SettingsTextRange {
    int32_t minimum;
    int32_t maximum;
};
SettingsTextRange RangeOfSettingsText(int index);

// The row's name, as every text of the program spells it.
std::string SettingsRowName(int index);

// One row per line ("%2d  %-30s %d"), as velancam-cli show prints a file.
std::string SettingsToLines(const SettingsValues& values);

// The JSON text, one row per line, ending in a line break.
std::string SettingsToJson(const SettingsValues& values);

// A value for people: the number, and in brackets what the panel shows for it where that says
// more ("80 (2.8640 dB)", "1 (ON)").
std::string SettingsValueText(int index, int32_t value);

struct SettingsTextResult {
    bool ok = false;
    SettingsValues values{};
    // What is wrong, one line each, naming the row ("parameters[4] (index 4, AGC ON/OFF): ...").
    std::vector<std::string> errors;
};

// Reads a JSON settings text. Nothing is taken unless everything is right.
SettingsTextResult SettingsFromJson(std::string_view text);

// The rows whose values differ, in index order.
std::vector<int> DifferingRows(const SettingsValues& a, const SettingsValues& b);
