#include "tools/AwcWait.h"

#include "model/CameraData.h"
#include "panel/PanelTables.h"
#include "resources/StringTable.h"

void CAwcWait::SetComment(const char* text)
{
    m_comment = text;
    m_window.SetComment(m_comment);
}

void CAwcWait::StartBlinking()
{
    m_window.StopTimer(AWC_TIMER_CLOSE);
    SetComment(AWC_TEXT_WAIT);
    m_window.StartTimer(AWC_TIMER_BLINK, AWC_BLINK_SHOWN_MS);
}

void CAwcWait::Start()
{
    ++m_run;
    StartBlinking();
    m_state = State::Waiting;
    m_window.ShowWindow();
    m_window.StartTimer(AWC_TIMER_POLL, AWC_POLL_MS);
}

void CAwcWait::OnTimer(int id)
{
    switch (id) {
        case AWC_TIMER_POLL:
            Poll();
            break;
        case AWC_TIMER_CLOSE:
            CloseAfterSuccess();
            break;
        case AWC_TIMER_BLINK:
            Blink();
            break;
        default:
            break;
    }
}

void CAwcWait::OnCloseRequest()
{
    m_window.HideWindow();
}

void CAwcWait::Poll()
{
    // Ticks that come while a read is under way, while other camera work runs (the windows
    // stay alive during it), or after polling stopped, are not reads.
    if (m_state != State::Waiting || m_polling || m_camera.IsBusy()) {
        return;
    }
    const uint64_t run = m_run;
    m_polling = true;
    const int mode = m_camera.ReadWhiteBalanceMode();
    m_polling = false;
    if (run != m_run || m_state != State::Waiting) {
        return;  // restarted meanwhile: the new run polls for itself
    }
    if (mode < 0) {
        // A camera that does not answer costs seconds of retries per read and would bring an
        // error box every tick: give the wait up, out of sight, and say why once. ADJUST
        // starts a new run.
        m_state = State::Failed;
        m_window.StopTimer(AWC_TIMER_POLL);
        m_window.StopTimer(AWC_TIMER_BLINK);
        m_window.HideWindow();
        m_camera.ReportReadFailure();
        return;
    }
    if (mode == AWC_MODE_FINISHED) {
        m_state = State::Finished;
        m_window.StopTimer(AWC_TIMER_POLL);
        SetComment(AWC_TEXT_OK);
        m_window.StartTimer(AWC_TIMER_CLOSE, AWC_CLOSE_MS);
        m_window.StopTimer(AWC_TIMER_BLINK);
    }
}

void CAwcWait::Blink()
{
    if (m_comment == AWC_TEXT_WAIT) {
        SetComment("");
        m_window.StartTimer(AWC_TIMER_BLINK, AWC_BLINK_BLANK_MS);
    } else {
        SetComment(AWC_TEXT_WAIT);
        m_window.StartTimer(AWC_TIMER_BLINK, AWC_BLINK_SHOWN_MS);
    }
}

void CAwcWait::CloseAfterSuccess()
{
    m_window.StopTimer(AWC_TIMER_CLOSE);
    m_window.StopTimer(AWC_TIMER_BLINK);
    m_window.HideWindow();
    if (m_state == State::Finished) {
        m_state = State::Idle;
    }
}

int CCameraDataAwcCamera::ReadWhiteBalanceMode()
{
    // As a single upload does it, but the failure is told by the wait, once.
    m_data.ShowProgress(PARAM_WHITE_BALANCE_MODE, IDS_UPLOADING);
    const int r = m_data.ReadParam(PARAM_WHITE_BALANCE_MODE);
    if (r < 0) {
        return r;
    }
    return m_data.GetValue(PARAM_WHITE_BALANCE_MODE, 0);
}

bool CCameraDataAwcCamera::IsBusy()
{
    return m_data.IsBusy();
}

void CCameraDataAwcCamera::ReportReadFailure()
{
    m_data.ReportError();
}
