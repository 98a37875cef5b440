/*
 * Keeps every parameter's value in panel units and converts to and from camera units through each
 * table row's optional FromCamera/ToCamera functions, which pass a value unchanged when null. Each
 * accessor checks the index first, so an out-of-range index reads as 0 (or an empty name) and a
 * write to it stores nothing. The converters here pass an out-of-range value through unchanged
 * rather than returning 0.
 */
#include "model/ParamStore.h"

#include "resources/StringTable.h"

CParamStore::CParamStore()
{
    for (int i = 0; i < PARAM_COUNT; ++i) {
        // Table defaults are in camera units, so they pass through FromCamera before being stored;
        // a row without a converter stores its default as is (row 7 starts at 976).
        m_values[i] = FromCamera(i, g_paramTable[i].defaultValue);
    }
}

int CParamStore::GetValue(int index, int toCamera) const
{
    if (!IsValidIndex(index)) {
        return 0;
    }
    return toCamera ? ToCamera(index, m_values[index]) : m_values[index];
}

int CParamStore::SetValue(int index, int value, int fromCamera)
{
    if (!IsValidIndex(index)) {
        return 0;
    }
    if (fromCamera) {
        value = FromCamera(index, value);
    }
    // The comparison is made after conversion, so a camera value that converts to the stored one
    // reports 0; the value is assigned either way.
    const int changed = m_values[index] != value ? 1 : 0;
    m_values[index] = value;
    return changed;
}

int CParamStore::GetDefault(int index, int convert) const
{
    if (!IsValidIndex(index)) {
        return 0;
    }
    const int v = g_paramTable[index].defaultValue;
    // With convert set, the camera-unit table value comes back in panel units; with 0 it is the
    // raw table value.
    return convert ? FromCamera(index, v) : v;
}

int CParamStore::GetMin(int index, int convert) const
{
    if (!IsValidIndex(index)) {
        return 0;
    }
    const int v = g_paramTable[index].minimum;
    return convert ? FromCamera(index, v) : v;
}

int CParamStore::GetMax(int index, int convert) const
{
    if (!IsValidIndex(index)) {
        return 0;
    }
    const int v = g_paramTable[index].maximum;
    return convert ? FromCamera(index, v) : v;
}

std::string CParamStore::GetParamName(int index) const
{
    if (!IsValidIndex(index)) {
        return {};
    }
    return std::string(LoadString(g_paramTable[index].nameId));
}

int CParamStore::ToCamera(int index, int value) const
{
    if (!IsValidIndex(index) || g_paramTable[index].ToCamera == nullptr) {
        return value;
    }
    return g_paramTable[index].ToCamera(value);
}

int CParamStore::FromCamera(int index, int value) const
{
    if (!IsValidIndex(index) || g_paramTable[index].FromCamera == nullptr) {
        return value;
    }
    return g_paramTable[index].FromCamera(value);
}
