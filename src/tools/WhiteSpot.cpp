/*
 * Runs the white-spot tool without its window. Free functions classify the camera's detection
 * status, build and decode register-read messages, and read and format the table of spots.
 * CWhiteSpot moves between Idle, Polling and Failed. DETECT writes parameter 51 and starts the
 * poll timer; each tick reads the status, and polling ends when the detection is finished, over
 * the limit, in error or not answering. A finished detection is followed by reading the table.
 * m_busy stops a tick or a READ from starting while another camera read is under way, and m_run
 * discards a status read that a newer DETECT has replaced. CCameraDataWhiteSpotCamera passes each
 * call on to CCameraData.
 */
#include "tools/WhiteSpot.h"

#include <cstdio>

#include "link/UserJob.h"
#include "model/CameraData.h"
#include "resources/StringTable.h"

namespace {

// Writes into 32 characters, cutting off anything longer; for example "%2d\n" with 7 gives " 7\n".
std::string Formatted(const char* format, int value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

DetectOutcome ClassifyDetectStatus(int status)
{
    // 1 means running, 0 finished and 2 over the limit; any other value, such as 3, counts as an
    // error.
    switch (status) {
        case WS_STATUS_RUNNING:
            return DetectOutcome::Running;
        case WS_STATUS_FINISHED:
            return DetectOutcome::Finished;
        case WS_STATUS_OVER:
            return DetectOutcome::Over;
        default:
            return DetectOutcome::Error;
    }
}

std::string SpotRegisterMessage(int reg)
{
    char text[24];
    // Only the register's low byte is used, as two uppercase hex digits: 5 gives "05", 127 gives
    // "7F" and 256 gives "00". The 16 characters fit in the 24-character buffer.
    std::snprintf(text, sizeof text, "00FF91%02X000000", reg & 0xFF);
    return text;
}

int DecodeSpotRegister(const std::string& reply)
{
    // A reply shorter than four characters gives -1 before any character is read.
    if (reply.size() < 4) {
        return -1;
    }
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = reply[static_cast<size_t>(i)];
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        }
        if (digit < 0) {
            return -1;
        }
        // For example "01A4" gives 0, then 1, then 26, then 420, and "FFFF" gives 65535, the
        // table's end mark. Characters after the fourth are ignored.
        value = value * 16 + digit;
    }
    return value;
}

std::string FormatSpotLine(int number, const WhiteSpot& spot)
{
    char text[80];
    // %4d pads to at least four characters but does not cut wider values; CR LF ends each line.
    std::snprintf(text, sizeof text, "No.%2d: x = %4d,  y = %4d%s", number, spot.x, spot.y, "\r\n");
    return text;
}

std::string FormatSpotList(const std::vector<WhiteSpot>& spots)
{
    std::string text;
    for (size_t i = 0; i < spots.size(); ++i) {
        // Spots are numbered from 1, so the first spot in the vector is listed as No. 1.
        text += FormatSpotLine(static_cast<int>(i) + 1, spots[i]);
    }
    return text;
}

std::vector<WhiteSpot> ReadSpotTable(CWhiteSpotCamera& camera, bool* stopped)
{
    // stopped is cleared first, so it is false for a table that ends or fills up normally.
    if (stopped != nullptr) {
        *stopped = false;
    }
    std::vector<WhiteSpot> spots;
    // The job lasts until the function returns; a null job means no progress is shown and no stop
    // can be asked for.
    const std::unique_ptr<CCameraJob> job = camera.BeginListing();
    for (int i = 0; i < WS_SPOTS_MAX; ++i) {
        // A stop falls between two spots, never between the X and the Y of one.
        if (job && job->CancelRequested()) {
            if (stopped != nullptr) {
                *stopped = true;
            }
            break;
        }
        if (job) {
            // Reports the step, for example step 3 of 64 for the third spot.
            job->OnStep(i + 1, WS_SPOTS_MAX, std::to_string(i + 1));
        }
        // Spot i uses registers 2i and 2i + 1, so spot 3 is read from registers 6 and 7.
        const int x = camera.ReadSpotRegister(2 * i);
        // Only X is checked against the end mark, so a negative X from a failed read is kept and
        // the listing goes on.
        if (x == WS_SPOT_END) {
            break;
        }
        const int y = camera.ReadSpotRegister(2 * i + 1);
        // Either coordinate may hold a negative read result; it is stored as it came back.
        spots.push_back({x, y});
    }
    return spots;
}

void CWhiteSpot::Init()
{
    // The upload comes before GetParam, which in this adapter reads the value the settings object
    // has stored.
    m_camera.UploadParam(WS_PARAM_THRESHOLD);
    const int threshold = m_camera.GetParam(WS_PARAM_THRESHOLD);
    // At opening the read-out uses "%2d\n", so 7 shows as " 7"; OnThreshold later writes " 7 ".
    m_window.SetThreshold(threshold, Formatted("%2d\n", threshold));
    m_camera.UploadParam(WS_PARAM_CORRECTION);
    m_window.SetCorrection(m_camera.GetParam(WS_PARAM_CORRECTION));
}

void CWhiteSpot::OnThreshold(int position)
{
    // The bar moves only after the camera accepts the value, because the dialog reverts the bar on
    // every action.
    if (m_camera.SendParam(WS_PARAM_THRESHOLD, position) < 0) {
        return;  // the bar and read-out keep the value the camera has
    }
    // The value shown is the one the settings object holds after the write, not the position that
    // was requested.
    const int value = m_camera.GetParam(WS_PARAM_THRESHOLD);
    m_window.SetThreshold(value, Formatted(" %d ", value));
}

void CWhiteSpot::OnCorrection(bool on)
{
    // The write's result is ignored and the radio buttons are not updated here.
    m_camera.SendParam(WS_PARAM_CORRECTION, on ? 1 : 0);
}

void CWhiteSpot::OnDetect()
{
    // Raising the run count makes a status read still in flight from an earlier DETECT be
    // discarded.
    ++m_run;
    // The polling starts also when the write failed: the camera may have started anyway.
    m_camera.SendParam(WS_PARAM_DETECT, 1);
    // Polling restarts even from Failed; StartTimer restarts a timer that is already running.
    m_state = State::Polling;
    m_window.SetState("");
    m_window.StartTimer(WS_TIMER_POLL, WS_POLL_MS);
}

void CWhiteSpot::OnRead()
{
    // A READ that arrives while the table or a status is being read does nothing.
    if (m_busy) {
        return;
    }
    m_busy = true;
    bool stopped = false;
    m_spots = ReadSpotTable(m_camera, &stopped);
    m_busy = false;
    // The list and the map are updated even after a stop, with the spots read so far.
    m_window.SetSpotList(FormatSpotList(m_spots), m_spots);
    if (stopped) {
        m_window.SetState(
            FormatString(LoadString(IDS_WS_LIST_STOPPED), {std::to_string(m_spots.size())}));
    }
}

void CWhiteSpot::OnTimer(int id)
{
    if (id == WS_TIMER_POLL) {
        Poll();
    }
}

void CWhiteSpot::Stop(State state, const std::string& text)
{
    m_state = state;
    // The timer stops before the text and any message box, so no ticks arrive while a box is open.
    m_window.StopTimer(WS_TIMER_POLL);
    m_window.SetState(text);
}

void CWhiteSpot::Poll()
{
    // Ticks that come while a read is under way, while other camera work runs, or after the
    // polling ended, are not reads.
    if (m_state != State::Polling || m_busy || m_camera.IsBusy()) {
        return;
    }
    // The run count is saved, because events handled during the read may start a new DETECT.
    const unsigned run = m_run;
    m_busy = true;
    const int status = m_camera.ReadDetectStatus();
    m_busy = false;
    // A new DETECT, or a stop, that came during the read makes this result stale, so it is
    // dropped.
    if (run != m_run || m_state != State::Polling) {
        return;  // DETECT again meanwhile: the new run polls for itself
    }
    if (status < 0) {
        // A camera that does not answer would bring an error box every tick: give up, say so
        // in the window and tell why once.
        Stop(State::Failed, WS_TEXT_NO_ANSWER);
        // Failed stays in place until DETECT is pressed again; the error is reported only once
        // because the timer is already stopped.
        m_camera.ReportError();
        return;
    }
    switch (ClassifyDetectStatus(status)) {
        case DetectOutcome::Running:
            return;
        case DetectOutcome::Finished:
            Stop(State::Idle, WS_TEXT_FINISHED);
            m_window.ShowMessage(WS_TEXT_FINISHED);
            // A finished detection reads the table at once, as if READ had been pressed.
            OnRead();
            return;
        case DetectOutcome::Over:
            Stop(State::Idle, WS_TEXT_OVER);
            m_window.ShowMessage(WS_TEXT_OVER);
            return;
        case DetectOutcome::Error:
            Stop(State::Idle, WS_TEXT_ERROR);
            m_window.ShowMessage(WS_TEXT_ERROR);
            return;
    }
}

int CCameraDataWhiteSpotCamera::UploadParam(int index)
{
    return m_data.UploadParam(index);
}

int CCameraDataWhiteSpotCamera::SendParam(int index, int value)
{
    return m_data.SendParam(index, value);
}

int CCameraDataWhiteSpotCamera::GetParam(int index)
{
    return m_data.GetValue(index, 0);
}

int CCameraDataWhiteSpotCamera::ReadDetectStatus()
{
    // As a single upload does it, but the failure is told by the tool, once.
    m_data.ShowProgress(WS_PARAM_DETECT, IDS_UPLOADING);
    const int r = m_data.ReadParam(WS_PARAM_DETECT);
    if (r < 0) {
        return r;
    }
    return m_data.GetValue(WS_PARAM_DETECT, 0);
}

void CCameraDataWhiteSpotCamera::ReportError()
{
    m_data.ReportError();
}

int CCameraDataWhiteSpotCamera::ReadSpotRegister(int reg)
{
    std::string reply;
    // A failed query gives its negative result; otherwise the reply is decoded, which gives -1 if
    // the reply is not valid hexadecimal.
    const int r = m_data.QueryCommand(SpotRegisterMessage(reg), reply);
    if (r < 0) {
        return r;
    }
    return DecodeSpotRegister(reply);
}

std::unique_ptr<CCameraJob> CCameraDataWhiteSpotCamera::BeginListing()
{
    // The job is titled with the listing string and shows the reading string while it runs.
    return std::make_unique<CUserJob>(m_data, std::string(LoadString(IDS_JOB_WS_LIST)),
                                      IDS_JOB_WS_READING);
}

bool CCameraDataWhiteSpotCamera::IsBusy()
{
    // Poll skips a tick while this returns true.
    return m_data.IsBusy();
}
