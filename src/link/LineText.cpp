/*
 * Turns raw line bytes into text. DescribeLineBytes builds space-separated words for traces: it
 * names the five protocol control bytes and groups runs of printable characters. EscapeLineBytes
 * keeps one unbroken string and escapes each non-printable byte.
 */
#include "link/LineText.h"

#include <cstdio>
#include <vector>

#include "link/CommPort.h"

std::string DescribeLineBytes(const uint8_t* data, size_t count)
{
    std::vector<std::string> words;
    bool inText = false;  // the last word is a run of printable characters
    for (size_t i = 0; i < count; ++i) {
        const uint8_t b = data[i];
        const char* name = b == ENQ   ? "ENQ"
                           : b == ACK ? "ACK"
                           : b == NAK ? "NAK"
                           : b == STX ? "STX"
                           : b == ETX ? "ETX"
                                      : nullptr;
        // Space (0x20) and DEL fall outside this range, so a space inside camera text becomes
        // "<20>" and ends the run. A control byte also ends any run in progress; for example,
        // bytes 02 41 42 03 give "STX AB ETX".
        if (name == nullptr && b >= 0x21 && b <= 0x7E) {
            if (!inText) {
                words.emplace_back();
                inText = true;
            }
            words.back().push_back(static_cast<char>(b));
            continue;
        }
        inText = false;
        if (name != nullptr) {
            words.emplace_back(name);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "<%02X>", b);
            words.emplace_back(hex);
        }
    }
    std::string out;
    for (const std::string& w : words) {
        if (!out.empty()) {
            out.push_back(' ');
        }
        out += w;
    }
    return out;
}

std::string EscapeLineBytes(std::string_view bytes)
{
    std::string out;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        // Doubling the backslash keeps the output unambiguous: input text "\x41" comes out as
        // "\\x41" and is never read as an escaped byte.
        if (c == '\\') {
            out += "\\\\";
        } else if (c >= 0x20 && c < 0x7F) {
            out.push_back(ch);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}
