#pragma once

#include <cstdint>
#include <string>

class CCameraData;

// The wait of an automatic white balance run: after ADJUST has written mode 3, the camera
// adjusts on its own and sets the white balance mode back to AWC (1) when it is done. The wait
// window blinks "WAIT." while it polls the mode, then shows "OK" for three seconds and closes.
// This is the window's behaviour without a window: the desktop dialog drives it with its
// timers and shows what it is told to.

// Timers of the wait window.
inline constexpr int AWC_TIMER_POLL = 200;
inline constexpr int AWC_TIMER_CLOSE = 201;  // runs once
inline constexpr int AWC_TIMER_BLINK = 202;

inline constexpr int AWC_POLL_MS = 150;
inline constexpr int AWC_CLOSE_MS = 3000;
inline constexpr int AWC_BLINK_SHOWN_MS = 300;  // "WAIT." on screen
inline constexpr int AWC_BLINK_BLANK_MS = 200;  // blank

// The mode the camera returns to when its adjustment is over.
inline constexpr int AWC_MODE_FINISHED = 1;

inline constexpr const char* AWC_TEXT_WAIT = "WAIT.";
inline constexpr const char* AWC_TEXT_OK = "OK";

// What the wait does to its window.
class CAwcWaitWindow {
public:
    virtual ~CAwcWaitWindow() = default;

    // Starts a timer, or restarts it with the new period when it runs already.
    virtual void StartTimer(int id, int periodMs) = 0;
    virtual void StopTimer(int id) = 0;
    virtual void SetComment(const std::string& text) = 0;
    virtual void ShowWindow() = 0;
    // Hides the window; it is used again by the next run.
    virtual void HideWindow() = 0;
};

// What the wait needs of the camera.
class CAwcCamera {
public:
    virtual ~CAwcCamera() = default;

    // Reads the white balance mode from the camera. Negative (a negated error code) when the
    // camera did not answer; the operator has not been told yet.
    virtual int ReadWhiteBalanceMode() = 0;
    // Tells the operator why the last read failed.
    virtual void ReportReadFailure() = 0;
    // Whether other camera work is under way: a poll then skips its tick.
    virtual bool IsBusy() = 0;
};

class CAwcWait {
public:
    enum class State {
        Idle,      // no run, or the last one is over
        Waiting,   // polling the camera
        Finished,  // the camera reported the end: "OK" until the window closes
        Failed,    // the camera stopped answering: polling given up
    };

    CAwcWait(CAwcWaitWindow& window, CAwcCamera& camera) : m_window(window), m_camera(camera) {}

    // Puts "WAIT." up and starts the blinking, without showing the window or polling.
    void StartBlinking();

    // A run has been started in the camera (or its start was attempted): blink, show the
    // window and poll until the camera reports the end. Restarts a run already going.
    void Start();

    // A tick of one of the timers.
    void OnTimer(int id);

    // The operator closed the window (CLOSE, Escape, the close box): it goes out of sight,
    // but a run goes on and still ends with "OK" and the timed close.
    void OnCloseRequest();

    State GetState() const { return m_state; }
    const std::string& Comment() const { return m_comment; }

private:
    void SetComment(const char* text);
    void Poll();
    void Blink();
    void CloseAfterSuccess();

    CAwcWaitWindow& m_window;
    CAwcCamera& m_camera;
    State m_state = State::Idle;
    std::string m_comment;
    bool m_polling = false;  // a read is under way (the window may process events meanwhile)
    uint64_t m_run = 0;      // counts Start(): a read that outlives its run is not used
};

// The camera as the settings object reaches it: the progress text of a single read, the read
// itself, and the settings object's error box.
class CCameraDataAwcCamera : public CAwcCamera {
public:
    explicit CCameraDataAwcCamera(CCameraData& data) : m_data(data) {}

    int ReadWhiteBalanceMode() override;
    void ReportReadFailure() override;
    bool IsBusy() override;

private:
    CCameraData& m_data;
};
