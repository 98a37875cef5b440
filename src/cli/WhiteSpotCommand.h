#pragma once

#include <functional>
#include <iosfwd>
#include <optional>

class CCameraData;

// `velancam-cli white-spot [--threshold N]`: the white-spot window's detection for test
// stations. Writes the threshold when given, starts the camera's detection, polls it every
// 200 ms and prints the spot list ("No.%2d: x = %4d,  y = %4d" lines, or
// {"spots":[{"x":..,"y":..}]} with json).
//
// Exit status: 0 the camera finished and the list was read; 2..27 an exchange failed with
// this error code (also a failed spot read, after the list); 64 a threshold outside 0..255;
// and the three below.
inline constexpr int EXIT_WHITE_SPOT_OVER = 80;     // "Number of detect is over."
inline constexpr int EXIT_WHITE_SPOT_ERROR = 81;    // "Detect error": any other status
inline constexpr int EXIT_WHITE_SPOT_TIMEOUT = 82;  // still running after the polling bound

// Polls before giving up: 60 s of 200 ms waits.
inline constexpr int WHITE_SPOT_POLLS_MAX = 300;

int RunWhiteSpotCommand(CCameraData& data, std::optional<int> threshold, bool json,
                        std::ostream& out, std::ostream& err);

// The same with the wait between two polls given: a camera simulated on virtual time moves
// its clock instead of sleeping.
using WhiteSpotWait = std::function<void(int ms)>;
int RunWhiteSpotCommand(CCameraData& data, std::optional<int> threshold, bool json,
                        std::ostream& out, std::ostream& err, const WhiteSpotWait& wait);
