#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/FileAccess.h"
#include "model/ParamTable.h"

// A settings file (".qx"): the header text as a length-prefixed string, then one signed 32-bit
// little-endian value per parameter, in index order: 360 bytes as written.
inline constexpr std::string_view SETTINGS_HEADER = "TALVOX Data Version1.00";
inline constexpr size_t SETTINGS_FILE_SIZE = 1 + SETTINGS_HEADER.size() + 4 * PARAM_COUNT;
inline constexpr std::string_view SETTINGS_FILTER = "Norvik-QX Files (*.qx)";
inline constexpr std::string_view SETTINGS_EXTENSION = ".qx";

using SettingsValues = std::array<int32_t, PARAM_COUNT>;

// The bytes of a settings file holding these values.
std::vector<uint8_t> EncodeSettings(const SettingsValues& values);

struct DecodedSettings {
    enum Status {
        Ok,              // header matched, all values present
        HeaderMismatch,  // a different header: not a settings file of this program
        Truncated,       // the data ends inside the header or before the last value
    };
    Status status = Truncated;
    SettingsValues values{};
};

// Reads settings-file bytes. Bytes after the last value are ignored. Nothing is trusted: a
// length that runs past the end of the data is a truncated file.
DecodedSettings DecodeSettings(const uint8_t* data, size_t size);

// Reads a length-prefixed archive string at `pos`, in any of its length forms, including text
// stored as 16-bit characters (turned into 8-bit text). False when the data ends first.
bool ReadArchiveString(const uint8_t* data, size_t size, size_t& pos, std::string& text);

// The file's name without its folder, as messages show it.
std::string FileNamePart(const std::string& path);
