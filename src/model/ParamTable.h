#pragma once

#include <cstdint>

inline constexpr int PARAM_COUNT = 84;

// Row flags.
inline constexpr uint8_t PF_BULK = 0x01;  // sent by write-all, stored in settings files
inline constexpr uint8_t PF_READ = 0x02;  // can be read from the camera

// One camera parameter: how a command addresses its register, its start value and range
// (in camera units), optional conversions, and the string id of its name.
struct ParamDef {
    uint8_t flags;
    uint8_t readCode;
    uint8_t writeCode;
    uint8_t address;
    int32_t defaultValue;
    int32_t minimum;
    int32_t maximum;
    int (*FromCamera)(int value);  // nullptr: value passes unchanged
    int (*ToCamera)(int value);    // nullptr: value passes unchanged
    uint32_t nameId;
};

// Every register the program mirrors, indexed by parameter index. Row order is the order of
// read-all, write-all and the values in a settings file.
extern const ParamDef g_paramTable[PARAM_COUNT];

// Rows read from the working registers (FPGA) instead of the stored settings (EEPROM): the
// detection-start flags the camera clears itself when a detection ends.
inline constexpr int PARAM_WHITE_SPOT_DETECTION_START = 51;
inline constexpr int PARAM_SHADING_DETECTION_START = 54;

inline constexpr int TARGET_FPGA = 0x00;
inline constexpr int TARGET_EEPROM = 0x01;
inline constexpr int COMMAND_FIXED = 0xFF;

// Target byte for reading a row.
constexpr int ReadTarget(int index)
{
    return (index == PARAM_WHITE_SPOT_DETECTION_START || index == PARAM_SHADING_DETECTION_START)
               ? TARGET_FPGA
               : TARGET_EEPROM;
}
