#pragma once

#include <QString>

#include "resources/StringTable.h"

// A text of the string table, for the widgets.
inline QString LoadQString(unsigned id)
{
    const std::string_view text = LoadString(id);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
