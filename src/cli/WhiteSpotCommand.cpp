/*
 * Runs the camera's white-spot detection and prints the spots it found. When a threshold is given
 * it is written first; detection is started by writing 1 to the detect parameter, which is then
 * uploaded after each wait until it leaves the running state or WHITE_SPOT_POLLS_MAX polls have
 * passed. Only a finished detection leads to reading the spot table, through a camera object
 * without a listing job. The overload without a wait sleeps for real time between polls. Exit
 * statuses come from the settings object's recorded error code or from the detection outcome.
 */
#include "cli/WhiteSpotCommand.h"

#include <chrono>
#include <ostream>
#include <thread>

#include "cli/Cli.h"
#include "link/CommError.h"
#include "model/CameraData.h"
#include "tools/WhiteSpot.h"

namespace {

// The settings object without a progress window: nobody follows the listing.
class CCliWhiteSpotCamera : public CCameraDataWhiteSpotCamera {
public:
    using CCameraDataWhiteSpotCamera::CCameraDataWhiteSpotCamera;
    std::unique_ptr<CCameraJob> BeginListing() override { return nullptr; }
};

int ErrorExit(CCameraData& data)
{
    const int code = data.GetError();
    // Codes 2..ERROR_CODE_MAX become the exit status as they are; 0, 1 or anything out of range
    // becomes 1. A recorded 5 exits 5, a recorded 30 exits 1.
    return code >= 2 && code <= CCommError::ERROR_CODE_MAX ? code : 1;
}

void PrintSpots(std::ostream& out, bool json, const std::vector<WhiteSpot>& spots)
{
    if (!json) {
        for (size_t i = 0; i < spots.size(); ++i) {
            std::string line = FormatSpotLine(static_cast<int>(i) + 1, spots[i]);
            // Assumes each line ends in those two characters; '\n' is put in their place.
            line.resize(line.size() - 2);  // the window's CR LF
            out << line << '\n';
        }
        return;
    }
    out << "{\"spots\":[";
    for (size_t i = 0; i < spots.size(); ++i) {
        // Built by hand: x and y are plain numbers, so nothing needs escaping; an empty list
        // prints {"spots":[]}.
        out << (i ? "," : "") << "{\"x\":" << spots[i].x << ",\"y\":" << spots[i].y << "}";
    }
    out << "]}\n";
}

}  // namespace

int RunWhiteSpotCommand(CCameraData& data, std::optional<int> threshold, bool json,
                        std::ostream& out, std::ostream& err)
{
    return RunWhiteSpotCommand(data, threshold, json, out, err, [](int ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    });
}

int RunWhiteSpotCommand(CCameraData& data, std::optional<int> threshold, bool json,
                        std::ostream& out, std::ostream& err, const WhiteSpotWait& wait)
{
    // Checked before any exchange, so a bad threshold sends nothing to the camera.
    if (threshold && (*threshold < 0 || *threshold > WS_THRESHOLD_MAX)) {
        err << "white-spot: --threshold must be a whole number from 0 to 255\n";
        return EXIT_USAGE;
    }
    // Failed exchanges tell the operator through the settings object (stderr here).
    if (threshold && data.SendParam(WS_PARAM_THRESHOLD, *threshold) < 0) {
        return ErrorExit(data);
    }
    if (data.SendParam(WS_PARAM_DETECT, 1) < 0) {
        return ErrorExit(data);
    }
    int status = WS_STATUS_RUNNING;
    for (int poll = 0; poll < WHITE_SPOT_POLLS_MAX && status == WS_STATUS_RUNNING; ++poll) {
        // The wait comes before each read, so the first status is read one WS_POLL_MS after the
        // start.
        wait(WS_POLL_MS);
        if (data.UploadParam(WS_PARAM_DETECT) < 0) {
            return ErrorExit(data);
        }
        status = data.GetValue(WS_PARAM_DETECT, 0);
    }
    switch (ClassifyDetectStatus(status)) {
        case DetectOutcome::Running:
            err << "white-spot: the camera still reports its detection running after "
                << WHITE_SPOT_POLLS_MAX * WS_POLL_MS / 1000 << " s; giving up\n";
            return EXIT_WHITE_SPOT_TIMEOUT;
        case DetectOutcome::Over:
            err << WS_TEXT_OVER << '\n';
            return EXIT_WHITE_SPOT_OVER;
        case DetectOutcome::Error:
            err << WS_TEXT_ERROR << " (status " << status << ")\n";
            return EXIT_WHITE_SPOT_ERROR;
        case DetectOutcome::Finished:
            break;
    }
    // Reached only for a finished detection.
    CCliWhiteSpotCamera camera(data);
    const std::vector<WhiteSpot> spots = ReadSpotTable(camera);
    PrintSpots(out, json, spots);
    for (const WhiteSpot& s : spots) {
        if (s.x < 0 || s.y < 0) {
            // The list shows the failed read as the window does; a test station must not take
            // it for a good one.
            const int code = -(s.x < 0 ? s.x : s.y);
            err << "white-spot: a spot address could not be read (error " << code << ")\n";
            return code >= 2 && code <= CCommError::ERROR_CODE_MAX ? code : 1;
        }
    }
    return 0;
}
