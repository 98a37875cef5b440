#pragma once

#include <string>

#include "link/CameraJob.h"

class CCommPort;

// A job the operator follows through the user interface: for its lifetime it is the port's
// current job; each step is shown with a text made from stepFormat ("%1 of %2: %3" style:
// step, total, the step's name), and it stops when the operator asks the user interface to.
class CUserJob : public CCameraJob {
public:
    CUserJob(CCommPort& port, const std::string& heading, unsigned stepFormatId);
    ~CUserJob() override;
    CUserJob(const CUserJob&) = delete;
    CUserJob& operator=(const CUserJob&) = delete;

    void OnStep(int step, int total, const std::string& what) override;
    bool CancelRequested() override;

    // Steps begun so far (all of them done unless the job failed) and how many there are.
    int Step() const { return m_step; }
    int Total() const { return m_total; }

private:
    CCommPort& m_port;
    CCameraJob* m_previous;
    unsigned m_stepFormatId;
    int m_step = 0;
    int m_total = 0;
};
