#pragma once

#include <array>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "link/platform/fake/FakeSerialPlatform.h"
#include "model/CameraData.h"
#include "model/ParamTable.h"
#include "sim/CameraModel.h"
#include "sim/FakeLineHost.h"
#include "support/FramedMessages.h"
#include "support/RecordingUi.h"

// A settings object with its own simulated camera behind COM 1 of a fake line, on virtual
// time, and a user interface that records what the operator would have seen.
using Values = std::array<int, PARAM_COUNT>;

class CameraOnLine : public testing::Test {
protected:
    // Every stored value of the settings object.
    Values Stored() const
    {
        Values v{};
        for (int i = 0; i < PARAM_COUNT; ++i) {
            v[i] = data.GetValue(i, 0);
        }
        return v;
    }

    CameraOnLine() : line(platform.AddPort(1)), model(platform.Virtual())
    {
        data.SetPlatform(&platform);
    }

    // Puts the camera on the line and opens the port; the opening's traffic is forgotten.
    void Connect(const SimOptions& options = {})
    {
        host.emplace(line, model, options);
        ASSERT_EQ(data.OpenComPort(1, 9600), 0);
        line.ClearEvents();
    }

    // The command messages the host framed, in order (text between STX and ETX).
    std::vector<std::string> Messages() const { return FramedMessages(line.HostBytes()); }

    static std::vector<int> BulkRows()
    {
        std::vector<int> rows;
        for (int i = 0; i < PARAM_COUNT; ++i) {
            if (g_paramTable[i].flags & PF_BULK) {
                rows.push_back(i);
            }
        }
        return rows;
    }

    // The message that writes `value` to row i, and the one that reads row i.
    static std::string WriteText(int i, int value)
    {
        const ParamDef& r = g_paramTable[i];
        return CCommPort::BuildCommand(TARGET_EEPROM, COMMAND_FIXED, r.writeCode, r.address,
                                       r.minimum, r.maximum, value);
    }
    static std::string ReadText(int i)
    {
        const ParamDef& r = g_paramTable[i];
        return CCommPort::BuildCommand(ReadTarget(i), COMMAND_FIXED, r.readCode, r.address,
                                       r.minimum, r.maximum, 0);
    }

    // A value for row i that differs from its default and starts none of the camera's own jobs
    // (factory reset, automatic white balance, detections).
    static int OtherValue(int i)
    {
        const int v = g_paramTable[i].defaultValue + 1;
        const bool startsJob = i == 22 || i == 45 || i == 51 || i == 54;
        return startsJob ? v + 1 : v;
    }

    FakeSerialPlatform platform;
    FakeLine& line;
    CameraModel model;
    std::optional<FakeLineHost> host;
    RecordingUi ui;
    CCameraData data;
};
