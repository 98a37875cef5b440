#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// Operator texts by numeric id, as the resource table of the program defines them.
// The ids are part of the program's vocabulary: other modules refer to texts by id.

// Progress and idle texts.
inline constexpr unsigned IDS_UPLOADING = 62000;  // "Uploading %1 data from camera..."
inline constexpr unsigned IDS_SENDING = 62001;    // "Sending %1 data to camera..."
inline constexpr unsigned IDS_READY = 62002;

// Error texts: 62101..62129 (62127 is the "ERROR - %1" wrapper, not a code).
inline constexpr unsigned IDS_ERROR_FIRST = 62101;
inline constexpr unsigned IDS_ERROR_WRAPPER = 62127;

// Returns the text with that id, or an empty view when the table has no such entry.
std::string_view LoadString(unsigned id);

// Replaces "%1".."%9" in fmt with the matching argument (missing arguments become empty).
// "%%" is not special: the program's texts never escape a percent sign.
std::string FormatString(std::string_view fmt, std::initializer_list<std::string_view> args);
