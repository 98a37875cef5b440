#pragma once

// Settings values for tests of the settings text and the commands built on it.

#include <cstdint>

#include "model/ParamTable.h"
#include "model/SettingsText.h"

// Every parameter at its table default.
inline SettingsValues DefaultValues()
{
    SettingsValues v{};
    for (int i = 0; i < PARAM_COUNT; ++i) {
        v[i] = g_paramTable[i].defaultValue;
    }
    return v;
}

// A different value in every row where the range allows it, both ends of the ranges included,
// so a value taken from the wrong row shows.
inline SettingsValues SpreadValues()
{
    SettingsValues v{};
    for (int i = 0; i < PARAM_COUNT; ++i) {
        const SettingsTextRange r = RangeOfSettingsText(i);
        const int64_t width = int64_t{r.maximum} - r.minimum + 1;
        v[i] = i % 3 == 0 ? r.maximum : static_cast<int32_t>(r.minimum + (i * 37) % width);
    }
    return v;
}
