#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sim/CameraModel.h"
#include "sim/CameraResponder.h"

// How a simulated camera misbehaves and how fast its line is.
struct SimOptions {
    CameraResponder::Faults faults;
    CameraModel::Faults camera;  // the camera's own work
    int delayMs = 0;             // every answer comes this much later
    int hangupAfter = -1;        // close the line after this many accepted frames (-1: never)
    int baud = 0;                // pace bytes as a line at this rate would (0: as fast as possible)
    bool trace = false;          // log every frame with a time stamp
};

// Applies one fault given as NAME or NAME=N (silent, wrong-ack, nak-frames=N, bad-reply=N,
// noise[=N], no-reply, delay=MS, hangup-after=N, white-spot-over, white-spot-error,
// factory-stuck, level-oscillate, level-saturate). Returns an empty string or the reason the
// text was refused.
std::string ApplyFault(std::string_view fault, SimOptions& options);

// Parses simulator options from a list of words: --fault NAME[=N], --baud N, --trace (and the
// --opt=value forms). Words it does not know are returned in `rest` for the caller.
std::string ParseSimOptions(const std::vector<std::string>& words, SimOptions& options,
                            std::vector<std::string>& rest);

// Help text for the options above, one per line.
const char* SimOptionsHelp();
