#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

// The service tools' logs: CSV files in the working directory that stations and spreadsheets
// read, in the Japanese Shift-JIS code page, each line ending in CR LF.

enum class CsvLogStatus {
    Written,
    NotOpened,   // missing folder, no permission, held by another program, not a regular file
    NotWritten,  // opened, but the line did not fit (full disk): the file is as it was
};

// Appends `line` to the log at `path`, with `header` first into an empty file. The file is
// created if missing, never truncated, and never left with part of a line. On failure `error`
// gives the system's reason.
CsvLogStatus AppendCsvLog(const std::string& path, const std::string& header,
                          const std::string& line, std::string& error);

// The name a message gives the log: the part after the last backslash.
std::string CsvLogFileName(const std::string& path);

// Text in Shift-JIS (code page 932); nothing when it has no such form.
std::optional<std::string> ToShiftJis(std::string_view utf8);

// The local time of `t`, as the logs' dates and times are written.
std::tm LocalTimeOf(std::time_t t);
