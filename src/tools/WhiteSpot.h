#pragma once

#include <memory>
#include <string>
#include <vector>

#include "link/CameraJob.h"

class CCameraData;

// The white-spot window without its window: the detection threshold, the camera's own
// detection started through parameter 51 and polled for its outcome, and the table of spot
// addresses read back with raw register reads. The dialog drives it with its timer and its
// controls and shows what it is told to.

// ---- Controls of the window, by id ----------------------------------------------------------

inline constexpr int IDC_WS_THRESHOLD = 1159;  // horizontal scroll bar
inline constexpr int IDC_WS_THRESHOLD_TEXT = 1158;
inline constexpr int IDC_WS_DETECT = 1155;
inline constexpr int IDC_WS_READ = 1161;
inline constexpr int IDC_WS_LIST = 1160;
inline constexpr int IDC_WS_OFF = 1156;  // hidden: mirror parameter 49
inline constexpr int IDC_WS_ON = 1157;
inline constexpr int IDC_WS_CLOSE = 1;

// ---- Timer, parameters and the camera's answers ---------------------------------------------

inline constexpr int WS_TIMER_POLL = 300;
inline constexpr int WS_POLL_MS = 200;

inline constexpr int WS_PARAM_CORRECTION = 49;
inline constexpr int WS_PARAM_THRESHOLD = 50;
inline constexpr int WS_PARAM_DETECT = 51;
inline constexpr int WS_THRESHOLD_MAX = 255;

// Parameter 51 as the camera reports the detection.
inline constexpr int WS_STATUS_FINISHED = 0;
inline constexpr int WS_STATUS_RUNNING = 1;
inline constexpr int WS_STATUS_OVER = 2;

// The spot table: X of spot i in register 2i, Y in 2i + 1; an X of 0xFFFF ends it.
inline constexpr int WS_SPOTS_MAX = 64;
inline constexpr int WS_SPOT_END = 0xFFFF;
inline constexpr int WS_SENSOR_WIDTH = 2448;
inline constexpr int WS_SENSOR_HEIGHT = 2050;

inline constexpr const char* WS_TEXT_FINISHED = "Detect is finished.";
inline constexpr const char* WS_TEXT_OVER = "Number of detect is over.";
inline constexpr const char* WS_TEXT_ERROR = "Detect error";
// Shown in the window when the polling was given up.
inline constexpr const char* WS_TEXT_NO_ANSWER =
    "Detection polling stopped: the camera did not answer. Press DETECT to start again.";

enum class DetectOutcome { Running, Finished, Over, Error };
DetectOutcome ClassifyDetectStatus(int status);

// The read message of spot table register `reg` (0..127).
std::string SpotRegisterMessage(int reg);
// The value of a register read's six reply characters: the first four, hexadecimal; -1 when
// they are not.
int DecodeSpotRegister(const std::string& reply);

// A listed spot; a coordinate whose read failed holds that read's negative result.
struct WhiteSpot {
    int x;
    int y;
};

// "No.%2d: x = %4d,  y = %4d" and CR LF for each spot, numbered from 1.
std::string FormatSpotLine(int number, const WhiteSpot& spot);
std::string FormatSpotList(const std::vector<WhiteSpot>& spots);

// What the tool needs of the camera.
class CWhiteSpotCamera {
public:
    virtual ~CWhiteSpotCamera() = default;

    // Parameter traffic as the document does it: the operator is told of a failure.
    virtual int UploadParam(int index) = 0;
    virtual int SendParam(int index, int value) = 0;
    virtual int GetParam(int index) = 0;

    // Reads the detection status without telling the operator: the status, or a negated
    // error code.
    virtual int ReadDetectStatus() = 0;
    // Tells the operator why the last exchange failed.
    virtual void ReportError() = 0;

    // One register of the spot table: its value, or a negative result; nobody is told.
    virtual int ReadSpotRegister(int reg) = 0;
    // Reading the table is a job the operator follows for as long as the object returned
    // lives (nullptr: nobody follows).
    virtual std::unique_ptr<CCameraJob> BeginListing() = 0;
    // Whether other camera work is under way: a poll then skips its tick.
    virtual bool IsBusy() = 0;
};

// Reads the spot table: up to 64 spots, until an X of 0xFFFF. A failed read is listed as its
// result and the listing goes on. `stopped` tells whether the job asked to stop early.
std::vector<WhiteSpot> ReadSpotTable(CWhiteSpotCamera& camera, bool* stopped = nullptr);

// What the tool does to its window.
class CWhiteSpotWindow {
public:
    virtual ~CWhiteSpotWindow() = default;

    // Starts a timer, or restarts it when it runs already.
    virtual void StartTimer(int id, int periodMs) = 0;
    virtual void StopTimer(int id) = 0;
    virtual void SetThreshold(int position, const std::string& text) = 0;
    // Checks "OFF" or "ON" (neither for another value).
    virtual void SetCorrection(int value) = 0;
    virtual void SetSpotList(const std::string& text, const std::vector<WhiteSpot>& spots) = 0;
    // What the detection is doing, in the window itself.
    virtual void SetState(const std::string& text) = 0;
    // A message box with the application title and an OK button.
    virtual void ShowMessage(const std::string& text) = 0;
    virtual void HideWindow() = 0;
};

class CWhiteSpot {
public:
    enum class State {
        Idle,     // no detection, or the last one is over
        Polling,  // waiting for the camera's outcome
        Failed,   // the camera stopped answering: polling given up
    };

    CWhiteSpot(CWhiteSpotWindow& window, CWhiteSpotCamera& camera)
        : m_window(window), m_camera(camera)
    {
    }

    // Reads threshold and correction from the camera and shows them.
    void Init();
    // The threshold bar moved to `position` (already clamped to 0..255 by the window).
    void OnThreshold(int position);
    void OnCorrection(bool on);
    void OnDetect();
    void OnRead();
    void OnTimer(int id);
    // CLOSE or Escape: out of sight, a detection being polled goes on.
    void OnCloseRequest() { m_window.HideWindow(); }

    State GetState() const { return m_state; }
    const std::vector<WhiteSpot>& Spots() const { return m_spots; }

private:
    void Poll();
    void Stop(State state, const std::string& text);

    CWhiteSpotWindow& m_window;
    CWhiteSpotCamera& m_camera;
    State m_state = State::Idle;
    bool m_busy = false;  // a poll or a listing is under way (the window may process events)
    unsigned m_run = 0;   // counts DETECT: a poll that outlives its run is not used
    std::vector<WhiteSpot> m_spots;
};

// The camera as the settings object reaches it.
class CCameraDataWhiteSpotCamera : public CWhiteSpotCamera {
public:
    explicit CCameraDataWhiteSpotCamera(CCameraData& data) : m_data(data) {}

    int UploadParam(int index) override;
    int SendParam(int index, int value) override;
    int GetParam(int index) override;
    int ReadDetectStatus() override;
    void ReportError() override;
    int ReadSpotRegister(int reg) override;
    std::unique_ptr<CCameraJob> BeginListing() override;
    bool IsBusy() override;

private:
    CCameraData& m_data;
};
