#include "model/CameraData.h"

#include "link/UserInterface.h"
#include "resources/StringTable.h"

CCameraData theCameraData;

std::string AppTitle()
{
    return std::string(LoadString(IDS_APP_TITLE));
}

int CCameraData::WriteParam(int index, int value)
{
    if (!IsValidIndex(index)) {
        return SetError(1);
    }
    const ParamDef& row = g_paramTable[index];
    const int r = WriteRegister(TARGET_EEPROM, COMMAND_FIXED, row.writeCode, row.address,
                                row.minimum, row.maximum, ToCamera(index, value));
    if (r < 0) {
        return SetError(1);
    }
    return SetValue(index, value, 0);
}

int CCameraData::ReadParam(int index)
{
    if (!IsValidIndex(index)) {
        return SetError(1);
    }
    const ParamDef& row = g_paramTable[index];
    if (!(row.flags & PF_READ)) {
        return 0;
    }
    int value = 0;
    const int r = ReadRegister(ReadTarget(index), COMMAND_FIXED, row.readCode, row.address,
                               row.minimum, row.maximum, value);
    if (r < 0) {
        return SetError(1);
    }
    return SetValue(index, FromCamera(index, value), 0);
}

int CCameraData::WriteAll()
{
    for (int i = 0; i < PARAM_COUNT; ++i) {
        if ((g_paramTable[i].flags & PF_BULK) && WriteParam(i, GetValue(i, 0)) < 0) {
            return SetError(1);
        }
    }
    return 0;
}

int CCameraData::ReadAll()
{
    for (int i = 0; i < PARAM_COUNT; ++i) {
        if (ReadParam(i) < 0) {
            return SetError(1);
        }
    }
    return 1;
}

int CCameraData::SendParam(int index, int value)
{
    ShowProgress(index, IDS_SENDING);
    const int r = WriteParam(index, value);
    if (r < 0) {
        ReportError();
    }
    return r;
}

int CCameraData::UploadParam(int index)
{
    ShowProgress(index, IDS_UPLOADING);
    const int r = ReadParam(index);
    if (r < 0) {
        ReportError();
    }
    return r;
}

int CCameraData::SendAll()
{
    const int r = WriteAll();
    if (r < 0) {
        ReportError();
    }
    return r;
}

int CCameraData::UploadAll()
{
    const int r = ReadAll();
    if (r < 0) {
        ReportError();
    }
    return r;
}

int CCameraData::OpenComPort(int port, int speed)
{
    const int r = OpenSerial8N1(port, speed);
    if (r < 0) {
        ReportError();
    }
    return r;
}

int CCameraData::OpenCameraLink(const std::string& fileName)
{
    const int r = LoadCameraLinkLibrary(fileName);
    if (r < 0) {
        ReportError();
    }
    return r;
}

void CCameraData::ShowProgress(int index, unsigned stringId)
{
    CUserInterface& ui = TheUserInterface();
    if (!ui.HasMainWindow()) {
        return;
    }
    ui.SetStatusText(FormatString(LoadString(stringId), {GetParamName(index)}));
}

void CCameraData::ReportError()
{
    TheUserInterface().MessageBox(GetErrorText(), AppTitle(), CUserInterface::Icon::Stop,
                                  CUserInterface::Buttons::Ok);
}
