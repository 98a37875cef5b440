/*
 * Carries out the settings object's camera exchanges. Each parameter's table row supplies its
 * register codes, address and limits. Values pass through ToCamera or FromCamera, and SetValue's
 * changed-or-not answer becomes the result. Bulk transfers loop over the rows that carry one flag
 * and report progress to the current job. The Send, Upload and Open wrappers add a status text and
 * an error box.
 */
#include "model/CameraData.h"

#include "link/UserInterface.h"
#include "resources/StringTable.h"

// The program's single instance, declared extern in the header.
CCameraData theCameraData;

std::string AppTitle()
{
    return std::string(LoadString(IDS_APP_TITLE));
}

int CCameraData::WriteParam(int index, int value)
{
    // Checked before g_paramTable is indexed.
    if (!IsValidIndex(index)) {
        return SetError(1);
    }
    const ParamDef& row = g_paramTable[index];
    const int r = WriteRegister(TARGET_EEPROM, COMMAND_FIXED, row.writeCode, row.address,
                                row.minimum, row.maximum, ToCamera(index, value));
    // The stored value changes only after the camera accepted the write, so a failed write leaves
    // it untouched.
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
        // A row without PF_READ counts as unchanged, and no exchange is made.
        return 0;
    }
    int value = 0;
    // The target comes from ReadTarget for each index, while writes always go to TARGET_EEPROM.
    const int r = ReadRegister(ReadTarget(index), COMMAND_FIXED, row.readCode, row.address,
                               row.minimum, row.maximum, value);
    if (r < 0) {
        return SetError(1);
    }
    return SetValue(index, FromCamera(index, value), 0);
}

namespace {

int CountRows(unsigned flag)
{
    int n = 0;
    for (const ParamDef& row : g_paramTable) {
        n += (row.flags & flag) ? 1 : 0;
    }
    return n;
}

}  // namespace

// The parameters of one row flag, in index order, one exchange each. The current job hears of
// every step and may stop the work between two of them.
int CCameraData::ForEachRow(unsigned flag, bool write)
{
    CCameraJob* job = GetJob();
    // Counted up front so every step can show its place, e.g. with 3 matching rows the job hears
    // 1/3, 2/3, 3/3.
    const int total = CountRows(flag);
    int step = 0;
    for (int i = 0; i < PARAM_COUNT; ++i) {
        if (!(g_paramTable[i].flags & flag)) {
            continue;
        }
        LinkIdle();  // between two exchanges, too, the windows stay alive
        if (job != nullptr) {
            if (job->CancelRequested()) {
                // Returned without SetError; rows already done stay written or read.
                return JOB_CANCELLED;
            }
            job->OnStep(++step, total, GetParamName(i));
        }
        // A bulk write sends each row's stored value back to the camera.
        const int r = write ? WriteParam(i, GetValue(i, 0)) : ReadParam(i);
        if (r < 0) {
            // The first failing row ends the loop, and later rows are not attempted.
            return SetError(1);
        }
    }
    return 0;
}

int CCameraData::WriteAll()
{
    // Only rows with PF_BULK take part.
    return ForEachRow(PF_BULK, true);
}

int CCameraData::ReadAll()
{
    // Rows without PF_READ are never read from the camera; skipping them changes nothing.
    const int r = ForEachRow(PF_READ, false);
    // Success is 1 whether or not any value changed; errors and JOB_CANCELLED pass through.
    return r < 0 ? r : 1;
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
    // A cancelled job gets no error box.
    if (r < 0 && r != JOB_CANCELLED) {
        ReportError();
    }
    return r;
}

int CCameraData::UploadAll()
{
    const int r = ReadAll();
    if (r < 0 && r != JOB_CANCELLED) {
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
    // Without a main window, no status text is shown.
    if (!ui.HasMainWindow()) {
        return;
    }
    // The loaded string gets the parameter's name in place of its placeholder.
    ui.SetStatusText(FormatString(LoadString(stringId), {GetParamName(index)}));
}

void CCameraData::ReportError()
{
    // The reason, when the failure has one (which device, what the system said), goes under
    // the text.
    TheUserInterface().MessageBoxWithDetail(GetErrorText(), GetErrorDetail(), AppTitle(),
                                            CUserInterface::Icon::Stop,
                                            CUserInterface::Buttons::Ok);
}
