#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "link/CommError.h"
#include "model/ParamTable.h"

// The stored value of every camera parameter, in panel units, with the table's accessors.
// Indices outside 0..PARAM_COUNT-1 read as 0 and are never stored.
class CParamStore : public virtual CCommError {
public:
    CParamStore();

    int GetValue(int index, int toCamera) const;
    // Returns 1 when the stored value changed, else 0.
    int SetValue(int index, int value, int fromCamera);

    int GetDefault(int index, int convert) const;
    int GetMin(int index, int convert) const;
    int GetMax(int index, int convert) const;
    std::string GetParamName(int index) const;

    int ToCamera(int index, int value) const;
    int FromCamera(int index, int value) const;

    static bool IsValidIndex(int index) { return index >= 0 && index < PARAM_COUNT; }

private:
    std::array<int32_t, PARAM_COUNT> m_values{};
};
