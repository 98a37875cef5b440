#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CCameraData;

// The manual command window without the window: one typed message sent as it stands, alone
// (Send) or with the camera's reply (Read). Every exchange's outcome goes to a log of the
// session, and the messages sent are remembered for the operator to pick again.

// What the logic does to its window.
class CManualCommandWindow {
public:
    virtual ~CManualCommandWindow() = default;
    // The "Received Message" text.
    virtual void SetReceived(const std::string& text) = 0;
    // One line for the log pane: when, what was sent, and what came of it.
    virtual void AddLogLine(const std::string& line) = 0;
};

// What it needs of the camera.
class CManualCommandCamera {
public:
    virtual ~CManualCommandCamera() = default;
    // The frame protocol's command and query; results as the protocol gives them.
    virtual int SendCommand(std::string_view message) = 0;
    virtual int QueryCommand(std::string_view message, std::string& reply) = 0;
    // Shows the recorded error once; its text for the log.
    virtual void ReportError() = 0;
    virtual std::string ErrorText() = 0;
};

class CManualCommand {
public:
    // clock: the local time of day for the log ("14:03:27").
    CManualCommand(CManualCommandWindow& window, CManualCommandCamera& camera,
                   std::function<std::string()> clock);

    void OnSend(const std::string& text);
    void OnRead(const std::string& text);

    // The messages sent in this session, most recent first, each once.
    const std::vector<std::string>& History() const { return m_history; }

    static constexpr size_t HISTORY_LIMIT = 50;

private:
    void Remember(const std::string& text);
    void Log(const char* what, const std::string& text, const std::string& outcome);

    CManualCommandWindow& m_window;
    CManualCommandCamera& m_camera;
    std::function<std::string()> m_clock;
    std::vector<std::string> m_history;
};

// The camera as the settings object reaches it.
class CCameraDataManualCamera : public CManualCommandCamera {
public:
    explicit CCameraDataManualCamera(CCameraData& data) : m_data(data) {}

    int SendCommand(std::string_view message) override;
    int QueryCommand(std::string_view message, std::string& reply) override;
    void ReportError() override;
    std::string ErrorText() override;

private:
    CCameraData& m_data;
};
