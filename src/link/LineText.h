#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Readable form of line bytes for traces: control bytes by name, text as it is, other bytes
// in hex. Example: "STX 01FF0108640000 ETX 1C".
std::string DescribeLineBytes(const uint8_t* data, size_t count);
