/*
 * Keeps each register as the six characters received, answers reads with them, and counts reads
 * and writes as it goes.
 */
#include "sim/RegisterFile.h"

#include "link/CommPort.h"

// A wrong length or any non-hex character yields nullopt. Otherwise, command "81" reads area 1 and
// returns the stored characters, while "01" stores characters 8 to 13 in area 1 and returns
// nothing.
std::optional<std::string> RegisterFile::Execute(std::string_view message)
{
    if (message.size() != static_cast<size_t>(CCommPort::COMMAND_LENGTH)) {
        return std::nullopt;
    }
    for (char c : message) {
        if (!CCommPort::IsHexDigit(static_cast<unsigned char>(c))) {
            return std::nullopt;
        }
    }
    const int target = CCommPort::ParseHex(message.data(), 2);
    const int command = CCommPort::ParseHex(message.data() + 4, 2);
    const int address = CCommPort::ParseHex(message.data() + 6, 2);
    const int area = command & 0x7F;
    if (command & 0x80) {
        ++m_reads;
        return GetRaw(target, area, address);
    }
    ++m_writes;
    SetRaw(target, area, address, message.substr(8, 6));
    return std::nullopt;
}

void RegisterFile::SetRaw(int target, int area, int address, std::string_view sixChars)
{
    m_values[{target, area, address}] = std::string(sixChars);
}

std::string RegisterFile::GetRaw(int target, int area, int address) const
{
    auto it = m_values.find({target, area, address});
    // Reads through GetRaw do not add to the read count.
    return it == m_values.end() ? std::string("000000") : it->second;
}
