/*
 * Makes this job the port's current job for its lifetime and puts back whichever job it displaced
 * when destroyed. Step progress and cancel checks go to the user interface.
 */
#include "link/UserJob.h"

#include "link/CommPort.h"
#include "link/UserInterface.h"
#include "resources/StringTable.h"

CUserJob::CUserJob(CCommPort& port, const std::string& heading, unsigned stepFormatId)
    : m_port(port), m_previous(port.GetJob()), m_stepFormatId(stepFormatId)
{
    m_port.SetJob(this);
    TheUserInterface().OnJobBegin(heading);
}

CUserJob::~CUserJob()
{
    // Restores the job saved at construction, so nested jobs must end in the reverse order of
    // their start.
    m_port.SetJob(m_previous);
    TheUserInterface().OnJobEnd();
}

void CUserJob::OnStep(int step, int total, const std::string& what)
{
    m_step = step;
    m_total = total;
    TheUserInterface().OnJobStep(step, total,
                                 FormatString(LoadString(m_stepFormatId),
                                              {std::to_string(step), std::to_string(total), what}));
}

bool CUserJob::CancelRequested()
{
    return TheUserInterface().StopRequested();
}
