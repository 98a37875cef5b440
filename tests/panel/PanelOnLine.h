#pragma once

// The control panel in a scroll area over a document that talks to the simulated camera on a
// fake COM 1, and what the tests read back from the line.

#include <QLabel>
#include <QScrollArea>
#include <QString>
#include <string>
#include <vector>

#include "link/platform/fake/FakeSerialPlatform.h"
#include "model/CameraData.h"
#include "model/ParamTable.h"
#include "model/TalvoDoc.h"
#include "panel/Readout.h"
#include "panel/TalvoView.h"
#include "sim/CameraModel.h"
#include "sim/FakeLineHost.h"
#include "support/FramedMessages.h"
#include "support/RecordingUi.h"

// Records what the operator would have seen; a redraw of every view reaches the panel.
class PanelUi : public RecordingUi {
public:
    void UpdateAllViews() override
    {
        RecordingUi::UpdateAllViews();
        if (view != nullptr) {
            view->OnUpdate();
        }
    }
    CTalvoView* view = nullptr;
};

inline std::string WriteText(int param, int value)
{
    const ParamDef& r = g_paramTable[param];
    return CCommPort::BuildCommand(TARGET_EEPROM, COMMAND_FIXED, r.writeCode, r.address, r.minimum,
                                   r.maximum, value);
}

inline std::string ReadText(int param)
{
    const ParamDef& r = g_paramTable[param];
    return CCommPort::BuildCommand(ReadTarget(param), COMMAND_FIXED, r.readCode, r.address,
                                   r.minimum, r.maximum, 0);
}

using Messages = std::vector<std::string>;

// The panel in a scroll area, as the main window holds it, over a document whose settings
// object talks to the camera model through a fake COM 1 on virtual time.
class PanelOnLine {
public:
    PanelOnLine() : line(platform.AddPort(1)), model(platform.Virtual()), host(line, model)
    {
        data.SetPlatform(&platform);
    }

    // Starts as the program does: open the port, read everything, show the panel.
    bool Start(bool serviceConfiguration = false)
    {
        if (data.OpenComPort(1, 9600) != 0 || data.UploadAll() != 1) {
            return false;
        }
        view = new CTalvoView(doc);
        view->SetServiceConfiguration(serviceConfiguration);
        ui.view = view;
        area.setWidget(view);
        area.resize(1000, 700);
        area.show();
        view->OnInitialUpdate();
        line.ClearEvents();
        return true;
    }

    // The command messages sent since the last ClearEvents (text between STX and ETX).
    Messages Sent() const { return FramedMessages(line.HostBytes()); }

    template <typename T>
    T* Get(int id) const
    {
        T* widget = qobject_cast<T*>(view->Control(id));
        if (widget == nullptr) {
            qFatal("control %d is missing", id);
        }
        return widget;
    }
    QString Shown(int id) const { return Get<QLabel>(id)->text(); }

    FakeSerialPlatform platform;
    FakeLine& line;
    CameraModel model;
    FakeLineHost host;
    PanelUi ui;
    CCameraData data;
    CTalvoDoc doc{data};
    QScrollArea area;
    CTalvoView* view = nullptr;  // owned by the area
};

inline QString Readout(int param, int sliderId, int value)
{
    return QString::fromStdString(FormatReadout(param, sliderId, value));
}
