#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Readable form of line bytes for traces: control bytes by name, text as it is, other bytes
// in hex. Example: "STX 01FF0108640000 ETX 1C".
std::string DescribeLineBytes(const uint8_t* data, size_t count);

// Camera bytes as text for a person: printable ASCII as it is, a backslash doubled, anything
// else as \xHH, so neither control sequences nor a zero byte reach a terminal or a window.
std::string EscapeLineBytes(std::string_view bytes);
