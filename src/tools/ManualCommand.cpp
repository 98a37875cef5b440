/*
 * Sends one typed message to the camera through CManualCommandCamera and reports the result
 * through CManualCommandWindow. Each exchange empties the received field, puts the message at the
 * front of the history and then calls the camera's command or query. A negative camera result
 * counts as failure: its error text goes into the log, and ReportError then shows the error to the
 * operator. A query that succeeds shows its escaped reply, and every outcome becomes one log line
 * stamped by the injected clock.
 */
#include "tools/ManualCommand.h"

#include <algorithm>
#include <utility>

#include "link/LineText.h"
#include "model/CameraData.h"

CManualCommand::CManualCommand(CManualCommandWindow& window, CManualCommandCamera& camera,
                               std::function<std::string()> clock)
    : m_window(window), m_camera(camera), m_clock(std::move(clock))
{
}

void CManualCommand::OnSend(const std::string& text)
{
    // Send empties the field too, so a reply from an earlier Read never stays on screen beside
    // this exchange.
    m_window.SetReceived("");
    // The message is remembered before it is sent, so one that fails is still offered again.
    Remember(text);
    if (m_camera.SendCommand(text) < 0) {
        // The error text is taken for the log before ReportError shows the error to the operator.
        Log("Send", text, m_camera.ErrorText());
        m_camera.ReportError();
        return;
    }
    Log("Send", text, "acknowledged");
}

void CManualCommand::OnRead(const std::string& text)
{
    // Emptied first, so a stale reply never stands beside a new error.
    m_window.SetReceived("");
    Remember(text);
    std::string reply;
    if (m_camera.QueryCommand(text, reply) < 0) {
        Log("Read", text, m_camera.ErrorText());
        m_camera.ReportError();
        return;
    }
    // The camera's bytes as they came, with anything a line edit cannot show spelled out.
    const std::string shown = EscapeLineBytes(reply);
    m_window.SetReceived(shown);
    Log("Read", text, "reply " + shown);
}

void CManualCommand::Remember(const std::string& text)
{
    // Any earlier copy is removed and the message goes to the front, so each message appears once.
    // For example, [A, B, C] after Remember("B") becomes [B, A, C]. With 50 distinct entries, a
    // new one pushes out the oldest.
    m_history.erase(std::remove(m_history.begin(), m_history.end(), text), m_history.end());
    m_history.insert(m_history.begin(), text);
    if (m_history.size() > HISTORY_LIMIT) {
        m_history.resize(HISTORY_LIMIT);
    }
}

void CManualCommand::Log(const char* what, const std::string& text, const std::string& outcome)
{
    // Newlines of a multi-line error text would break the one-line-per-exchange log.
    std::string flat = outcome;
    std::replace(flat.begin(), flat.end(), '\n', ' ');
    // Gives a line such as 14:03:27  Read "X": reply …; the sent text is escaped the same way as
    // the reply, so control bytes cannot split the line.
    m_window.AddLogLine(m_clock() + "  " + what + " \"" + EscapeLineBytes(text) + "\": " + flat);
}

int CCameraDataManualCamera::SendCommand(std::string_view message)
{
    return m_data.SendCommand(message);
}

int CCameraDataManualCamera::QueryCommand(std::string_view message, std::string& reply)
{
    return m_data.QueryCommand(message, reply);
}

void CCameraDataManualCamera::ReportError()
{
    m_data.ReportError();
}

std::string CCameraDataManualCamera::ErrorText()
{
    return m_data.GetErrorText();
}
