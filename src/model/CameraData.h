#pragma once

#include <string>

#include "link/CommPort.h"
#include "model/ParamStore.h"

// The settings object: mirrors the camera's parameters and is the program's one link to it.
// Both bases share one error state. The Send/Upload/Open operations tell the operator: a
// progress text before a single transfer, one error box per failed call.
class CCameraData : public CParamStore, public CCommPort {
public:
    CCameraData() = default;

    // Camera operations. Negative results are negated error codes.
    int WriteParam(int index, int value);  // 1 if the stored value changed, else 0
    int ReadParam(int index);              // 1 if the stored value changed, else 0
    // The current job (SetJob) hears of each parameter and may stop the work between two:
    // the result is then JOB_CANCELLED, with the parameters done so far written or read.
    int WriteAll();  // 0 on success
    int ReadAll();   // 1 on success

    // The same, telling the operator.
    int SendParam(int index, int value);
    int UploadParam(int index);
    int SendAll();
    int UploadAll();
    int OpenComPort(int port, int speed);
    int OpenCameraLink(const std::string& fileName);

    void ShowProgress(int index, unsigned stringId);
    void ReportError();

private:
    int ForEachRow(unsigned flag, bool write);
};

// The program's settings object.
extern CCameraData theCameraData;

// The application's title, " VELANCAM-SX": the caption of the program's message boxes.
std::string AppTitle();
