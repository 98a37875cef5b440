#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "sim/CameraResponder.h"

// A camera's registers at their simplest: the three value bytes of each (target, area,
// address) exactly as they travel on the line. A write stores the message's value characters;
// a read (area with 0x80 added) returns them, "000000" when never written. Messages that are
// not register commands are acknowledged and otherwise ignored.
class RegisterFile : public CameraHandler {
public:
    std::optional<std::string> Execute(std::string_view message) override;

    // Direct access to the stored characters (tests poke odd contents with it).
    void SetRaw(int target, int area, int address, std::string_view sixChars);
    std::string GetRaw(int target, int area, int address) const;

    int Writes() const { return m_writes; }
    int Reads() const { return m_reads; }

private:
    std::map<std::tuple<int, int, int>, std::string> m_values;
    int m_writes = 0;
    int m_reads = 0;
};
