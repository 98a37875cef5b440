/*
 * Turns the simulator's command-line words into SimOptions. ParseSimOptions takes --trace, --fault
 * and --baud and hands every other word back in rest, in its original order, for the caller to
 * judge. Each fault value goes through ApplyFault, which splits NAME=N and sets a flag or count in
 * the responder's faults, the camera's faults, or the fields delayMs and hangupAfter. The first
 * problem stops parsing and comes back as a message, while an empty string means success. Settings
 * applied before an error stay set.
 */
#include "sim/SimOptions.h"

#include <charconv>

namespace {

// The whole text must be a non-negative decimal int: "12" passes, while "12x" (ptr stops short),
// "-1", "" and values beyond int all fail, leaving out unchanged.
bool ParseCount(std::string_view text, int& out)
{
    int v = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc() || ptr != end || v < 0) {
        return false;
    }
    out = v;
    return true;
}

}  // namespace

std::string ApplyFault(std::string_view fault, SimOptions& options)
{
    const size_t eq = fault.find('=');
    const std::string_view name = fault.substr(0, eq);
    // Without '=' the whole text is the name and hasValue is false. "noise=" has a value that is
    // empty, so ParseCount rejects it.
    const std::string_view value = eq == std::string_view::npos ? "" : fault.substr(eq + 1);
    const bool hasValue = eq != std::string_view::npos;

    // Any value is rejected, even an empty one as in "silent=".
    auto flag = [&](bool& target) -> std::string {
        if (hasValue) {
            return "fault '" + std::string(name) + "' takes no value";
        }
        target = true;
        return {};
    };
    // Without a value, a required count is an error and an optional one takes its fallback:
    // "noise" gives 3, "noise=5" gives 5, and "delay" alone is refused.
    auto count = [&](int& target, bool required, int fallback) -> std::string {
        if (!hasValue) {
            if (required) {
                return "fault '" + std::string(name) + "' needs a value: " + std::string(name) +
                       "=N";
            }
            target = fallback;
            return {};
        }
        if (!ParseCount(value, target)) {
            return "fault '" + std::string(name) + "': '" + std::string(value) +
                   "' is not a non-negative whole number";
        }
        return {};
    };

    // The responder's faults live in options.faults, the camera's in options.camera, and delay and
    // hang-up directly in options.
    CameraResponder::Faults& f = options.faults;
    if (name == "silent") {
        return flag(f.silent);
    }
    if (name == "wrong-ack") {
        return flag(f.wrongAck);
    }
    if (name == "no-reply") {
        return flag(f.noReply);
    }
    if (name == "nak-frames") {
        return count(f.nakFrames, true, 0);
    }
    if (name == "bad-reply") {
        return count(f.badReply, true, 0);
    }
    if (name == "noise") {
        return count(f.noise, false, 3);
    }
    if (name == "delay") {
        return count(options.delayMs, true, 0);
    }
    if (name == "hangup-after") {
        return count(options.hangupAfter, true, 0);
    }
    if (name == "white-spot-over") {
        return flag(options.camera.whiteSpotOver);
    }
    if (name == "white-spot-error") {
        return flag(options.camera.whiteSpotError);
    }
    if (name == "factory-stuck") {
        return flag(options.camera.factoryStuck);
    }
    if (name == "level-oscillate") {
        return flag(options.camera.levelOscillate);
    }
    if (name == "level-saturate") {
        return flag(options.camera.levelSaturate);
    }
    // An empty name such as "=3" also lands here.
    return "unknown fault '" + std::string(name) +
           "' (silent, wrong-ack, nak-frames=N, bad-reply=N, noise[=N], no-reply, delay=MS, "
           "hangup-after=N, white-spot-over, white-spot-error, factory-stuck, level-oscillate, "
           "level-saturate)";
}

std::string ParseSimOptions(const std::vector<std::string>& words, SimOptions& options,
                            std::vector<std::string>& rest)
{
    // A repeated option overwrites its field, so the last count given for a fault wins, while
    // different faults accumulate.
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        // Accept both "--opt value" and "--opt=value".
        auto valueOf = [&](const char* opt, std::string& value) -> int {
            const std::string o(opt);
            if (w == o) {
                if (i + 1 >= words.size()) {
                    return -1;
                }
                value = words[++i];
                return 1;
            }
            // The '=' is required, so "--faultx" is not taken as --fault, while "--fault=silent"
            // gives "silent".
            if (w.rfind(o + "=", 0) == 0) {
                value = w.substr(o.size() + 1);
                return 1;
            }
            return 0;
        };
        std::string value;
        if (w == "--trace") {
            options.trace = true;
        } else if (int r = valueOf("--fault", value); r != 0) {
            if (r < 0) {
                return "--fault needs a value, e.g. --fault nak-frames=2";
            }
            if (std::string why = ApplyFault(value, options); !why.empty()) {
                return why;
            }
        } else if (int b = valueOf("--baud", value); b != 0) {
            // Rates of 50 and up pass; "--baud 45" and "--baud fast" get the same message.
            if (b < 0 || !ParseCount(value, options.baud) || options.baud < 50) {
                return "--baud needs a rate of at least 50, e.g. --baud 9600";
            }
        } else {
            // Words such as --help, --link and a link path arrive here for main to handle.
            rest.push_back(w);
        }
    }
    return {};
}

// Fills the %s in Usage's text; its fault names match those ApplyFault accepts.
const char* SimOptionsHelp()
{
    return "  --fault NAME[=N]  misbehave (repeatable):\n"
           "                      silent          never answer\n"
           "                      wrong-ack       answer ENQ with another byte\n"
           "                      nak-frames=N    reject the next N command frames with NAK\n"
           "                      bad-reply=N     corrupt the checksum of the next N replies\n"
           "                      noise[=N]       send N (default 3) noise bytes before replies\n"
           "                      no-reply        acknowledge reads but never answer them\n"
           "                      delay=MS        answer everything MS milliseconds late\n"
           "                      hangup-after=N  close the line after N command frames\n"
           "                      white-spot-over   white-spot detection reports too many spots\n"
           "                      white-spot-error  white-spot detection reports an error (3)\n"
           "                      factory-stuck   FACTORY SETTING keeps reading 1, never done\n"
           "                      level-oscillate   the left adjustment gain (12) acts far too\n"
           "                                        steeply and hunts: the automatic level\n"
           "                                        adjustment overshoots and never settles\n"
           "                      level-saturate    the level measurement's light clips every\n"
           "                                        pixel: the adjustment drives the gain to 0\n"
           "                                        and stays above its target\n"
           "  --baud N          pace bytes in both directions as a line at N baud would\n"
           "  --trace           log every frame with a time stamp on stderr\n";
}
