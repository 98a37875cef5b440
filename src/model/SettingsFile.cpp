/*
 * Reads and writes the settings file: a header string in the archive's length-prefixed string
 * form, then PARAM_COUNT values of four little-endian bytes each. Every reader goes through Take,
 * the one bounds check, which advances pos only when the bytes are all there. Decoding stops at
 * the first shortfall with Truncated, or with HeaderMismatch when the header text differs.
 */
#include "model/SettingsFile.h"

#include <filesystem>

namespace {

bool Take(const uint8_t* data, size_t size, size_t& pos, size_t n, const uint8_t*& out)
{
    // Comparing n with size - pos cannot overflow even for a huge n, such as a 32-bit string
    // length; it relies on pos never exceeding size, which holds because only Take advances pos.
    if (n > size - pos) {
        return false;
    }
    out = data + pos;
    pos += n;
    return true;
}

bool ReadU8(const uint8_t* data, size_t size, size_t& pos, uint32_t& v)
{
    const uint8_t* p = nullptr;
    if (!Take(data, size, pos, 1, p)) {
        return false;
    }
    v = p[0];
    return true;
}

bool ReadU16(const uint8_t* data, size_t size, size_t& pos, uint32_t& v)
{
    const uint8_t* p = nullptr;
    if (!Take(data, size, pos, 2, p)) {
        return false;
    }
    // Little-endian: the bytes 0x34 0x12 give 0x1234.
    v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
    return true;
}

bool ReadU32(const uint8_t* data, size_t size, size_t& pos, uint32_t& v)
{
    const uint8_t* p = nullptr;
    if (!Take(data, size, pos, 4, p)) {
        return false;
    }
    v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
        static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    return true;
}

// The archive's string length: a byte below 0xFF; else 0xFF and a 16-bit length below 0xFFFE;
// else 0xFF 0xFFFF and a 32-bit length. 0xFF 0xFFFE announces 16-bit characters, and the
// length follows in the same forms.
bool ReadStringLength(const uint8_t* data, size_t size, size_t& pos, uint32_t& length, bool& wide)
{
    wide = false;
    for (;;) {
        uint32_t b = 0;
        if (!ReadU8(data, size, pos, b)) {
            return false;
        }
        if (b < 0xFF) {
            length = b;
            return true;
        }
        uint32_t w = 0;
        if (!ReadU16(data, size, pos, w)) {
            return false;
        }
        // The wide marker is followed by a fresh length prefix, so the loop reads again: FF FE FF
        // 03 means three 16-bit characters.
        if (w == 0xFFFE) {
            if (wide) {
                return false;  // announced twice: not something a writer produces
            }
            wide = true;
            continue;
        }
        if (w < 0xFFFF) {
            length = w;
            return true;
        }
        // Here the bytes were 0xFF 0xFFFF, so the real length is the next 32 bits.
        return ReadU32(data, size, pos, length);
    }
}

}  // namespace

bool ReadArchiveString(const uint8_t* data, size_t size, size_t& pos, std::string& text)
{
    uint32_t length = 0;
    bool wide = false;
    if (!ReadStringLength(data, size, pos, length, wide)) {
        return false;
    }
    // A wide length of 3 takes six bytes.
    const size_t bytes = static_cast<size_t>(length) * (wide ? 2u : 1u);
    const uint8_t* p = nullptr;
    if (!Take(data, size, pos, bytes, p)) {
        return false;
    }
    text.clear();
    text.reserve(length);
    for (uint32_t i = 0; i < length; ++i) {
        if (!wide) {
            text.push_back(static_cast<char>(p[i]));
            continue;
        }
        const uint32_t c = static_cast<uint32_t>(p[2 * i]) | static_cast<uint32_t>(p[2 * i + 1])
                                                                 << 8;
        // Characters outside 8-bit text cannot match the header; mark them as unknown.
        text.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return true;
}

std::vector<uint8_t> EncodeSettings(const SettingsValues& values)
{
    std::vector<uint8_t> out;
    out.reserve(SETTINGS_FILE_SIZE);
    // The header length is written as a single byte, which ReadStringLength reads back as the
    // length only while it is below 0xFF.
    out.push_back(static_cast<uint8_t>(SETTINGS_HEADER.size()));
    out.insert(out.end(), SETTINGS_HEADER.begin(), SETTINGS_HEADER.end());
    for (int32_t v : values) {
        const auto u = static_cast<uint32_t>(v);
        // Shifts 0, 8, 16 and 24 write the value low byte first; -1 becomes FF FF FF FF.
        for (int shift = 0; shift < 32; shift += 8) {
            out.push_back(static_cast<uint8_t>(u >> shift));
        }
    }
    return out;
}

DecodedSettings DecodeSettings(const uint8_t* data, size_t size)
{
    DecodedSettings result;
    size_t pos = 0;
    std::string header;
    if (!ReadArchiveString(data, size, pos, header)) {
        result.status = DecodedSettings::Truncated;
        return result;
    }
    if (header != SETTINGS_HEADER) {
        result.status = DecodedSettings::HeaderMismatch;
        return result;
    }
    for (int i = 0; i < PARAM_COUNT; ++i) {
        uint32_t v = 0;
        if (!ReadU32(data, size, pos, v)) {
            result.status = DecodedSettings::Truncated;
            return result;
        }
        // Casting back to int32_t restores negative values written by EncodeSettings.
        result.values[i] = static_cast<int32_t>(v);
    }
    result.status = DecodedSettings::Ok;
    return result;
}

std::string FileNamePart(const std::string& path)
{
    // Keeps only the last path component: "dir/cam.set" gives "cam.set".
    return std::filesystem::path(path).filename().string();
}
