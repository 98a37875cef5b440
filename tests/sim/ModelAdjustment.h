#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "link/CommPort.h"
#include "link/platform/fake/FakeSerialPlatform.h"
#include "model/ParamTable.h"
#include "sim/CameraModel.h"
#include "tools/Adjust.h"

// The adjustment window's measurement cycle and automatic level adjustment, played straight
// against the camera model on its virtual clock: the program's own register messages, level
// arithmetic, gain step, flatness test and pixel-gain balance, without a line in between.
class ModelAdjustment {
public:
    struct Outcome {
        int cycles = 0;          // measurements taken
        bool finished = false;   // three consecutive measurements on target and flat
        double firstGreen = 0;   // the green level before anything was adjusted
        double lowestGreen = 0;  // over all measurements
        double highestGreen = 0;
    };

    ModelAdjustment(CameraModel& model, VirtualClock& clock) : m_model(model), m_clock(clock) {}

    // What the window does when it opens: the release, the measurement mode, READ of the
    // pixel gains and parameter 12, the default detect area.
    void Open()
    {
        m_model.Execute(ADJ_RELEASE_MESSAGE);
        WriteRegByte(ADJ_TARGET_FPGA, ADJ_REG_MEASURE_MODE, 0);
        WriteRegByte(ADJ_TARGET_FPGA, ADJ_REG_ADJUST_MODE, 1);
        ReadPixelGains();
        gain = m_model.ParamValue(PARAM_GAIN_LEFT);
        for (int k = 0; k < static_cast<int>(ADJ_DEFAULT_AREA.size()); ++k) {
            WriteRegByte(ADJ_TARGET_FPGA, ADJ_REG_DETECT_AREA + 2 * k, ADJ_DEFAULT_AREA[k] >> 8);
            WriteRegByte(ADJ_TARGET_FPGA, ADJ_REG_DETECT_AREA + 2 * k + 1,
                         ADJ_DEFAULT_AREA[k] & 0xFF);
        }
    }

    // One measurement: start, wait the window's period, read the four sums.
    ChannelLevels Measure()
    {
        WriteRegByte(ADJ_TARGET_FPGA, ADJ_REG_MEASURE_MODE, 0);
        WriteRegByte(ADJ_TARGET_FPGA, ADJ_REG_CHANNEL_SELECT, ADJ_CHANNEL_SELECT_BASE);
        WriteRegByte(ADJ_TARGET_FPGA, ADJ_REG_FRAME_COUNT, ADJ_FRAME_COUNT - 1);
        WriteRegByte(ADJ_TARGET_FPGA, ADJ_REG_MEASURE_START, 0);
        m_clock.Advance(ADJ_PAUSE_MS);
        WriteRegByte(ADJ_TARGET_FPGA, ADJ_REG_MEASURE_START, 1);
        m_clock.Advance(static_cast<uint64_t>(MeasurementPeriodMs(ADJ_FRAME_COUNT)));

        ChannelLevels measured{};
        for (int i = 0; i < ADJ_CHANNELS; ++i) {
            WriteRegByte(ADJ_TARGET_FPGA, ADJ_REG_CHANNEL_SELECT, ADJ_CHANNEL_SELECT_BASE + i);
            std::array<int, ADJ_SUM_BYTES> bytes{};
            for (int j = 0; j < ADJ_SUM_BYTES; ++j) {
                bytes[j] = ReadRegByte(ADJ_REG_SUM + j);
            }
            measured[i] = LevelOfSum(ChannelSum(bytes), 2 * ADJ_DEFAULT_AREA[1],
                                     2 * ADJ_DEFAULT_AREA[3], ADJ_FRAME_COUNT)
                              .value_or(0.0);
        }
        return measured;
    }

    // Measurement cycles with AUTO ADJUST set, until three consecutive measurements are on
    // target and flat or maxCycles have been taken.
    Outcome Run(int maxCycles)
    {
        Outcome outcome;
        bool autoAdjust = true;
        bool confirming = false;
        int confirmed = 0;
        while (outcome.cycles < maxCycles) {
            levels = Measure();
            const double green = levels[ADJ_GREEN];
            if (++outcome.cycles == 1) {
                outcome.firstGreen = outcome.lowestGreen = outcome.highestGreen = green;
            }
            outcome.lowestGreen = std::min(outcome.lowestGreen, green);
            outcome.highestGreen = std::max(outcome.highestGreen, green);
            if (autoAdjust) {
                if (StepGain() && IsFlat(levels)) {
                    autoAdjust = false;
                    confirming = true;
                } else {
                    BalanceGains();
                }
            }
            if (confirming) {
                ++confirmed;
                const bool good = StepGain() && IsFlat(levels);
                if (good && confirmed >= ADJ_CONFIRMATIONS) {
                    outcome.finished = true;
                    return outcome;
                }
                if (!good) {
                    confirming = false;
                    autoAdjust = true;
                    confirmed = 0;
                }
            }
        }
        return outcome;
    }

    int target = ADJ_TARGET_DEFAULT;
    int gain = 0;  // parameter 12 as last read or written
    PixelGains pixelGains{};
    ChannelLevels levels{};

    static constexpr int PARAM_GAIN_LEFT = 12;

private:
    void WriteRegByte(int memory, int address, int value)
    {
        const RegByteMessage m = BuildRegByteWrite(memory, address, value);
        ASSERT_TRUE(m.Ok()) << address << " = " << value;
        EXPECT_EQ(m_model.Execute(m.message), std::nullopt) << m.message;
    }

    int ReadRegByte(int address)
    {
        const RegByteMessage m = BuildRegByteRead(ADJ_TARGET_FPGA, address);
        const std::optional<std::string> reply = m_model.Execute(m.message);
        const std::optional<int> value = reply ? DecodeRegByteReply(*reply) : std::nullopt;
        EXPECT_TRUE(value.has_value()) << m.message;
        return value.value_or(0);
    }

    // On target: true. Otherwise parameter 12 takes the step, as the window writes it.
    bool StepGain()
    {
        const GainStep step = AdjustGainStep(levels[ADJ_GREEN], target, gain);
        if (step.onTarget) {
            return true;
        }
        gain = step.gain;
        const ParamDef& row = g_paramTable[PARAM_GAIN_LEFT];
        m_model.Execute(CCommPort::BuildCommand(TARGET_EEPROM, COMMAND_FIXED, row.writeCode,
                                                row.address, row.minimum, row.maximum, gain));
        return false;
    }

    void ReadPixelGains()
    {
        for (int k = 0; k < ADJ_CHANNELS; ++k) {
            pixelGains[k] = ReadRegByte(ADJ_REG_PIXEL_GAIN + 2 * k) << 8 |
                            ReadRegByte(ADJ_REG_PIXEL_GAIN + 2 * k + 1);
        }
    }

    void BalanceGains()
    {
        ReadPixelGains();
        pixelGains = BalancePixelGains(levels, pixelGains).gains;
        for (int k = 0; k < ADJ_CHANNELS; ++k) {
            WriteRegByte(ADJ_TARGET_EEPROM, ADJ_REG_PIXEL_GAIN + 2 * k, (pixelGains[k] >> 8) & 0xF);
            WriteRegByte(ADJ_TARGET_EEPROM, ADJ_REG_PIXEL_GAIN + 2 * k + 1, pixelGains[k] & 0xFF);
        }
    }

    CameraModel& m_model;
    VirtualClock& m_clock;
};
