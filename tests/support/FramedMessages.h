#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/CommPort.h"

// The command messages in bytes the host sent, in order: the text between each STX and ETX.
inline std::vector<std::string> FramedMessages(const std::vector<uint8_t>& bytes)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != STX) {
            continue;
        }
        std::string text;
        for (++i; i < bytes.size() && bytes[i] != ETX; ++i) {
            text.push_back(static_cast<char>(bytes[i]));
        }
        out.push_back(text);
    }
    return out;
}
