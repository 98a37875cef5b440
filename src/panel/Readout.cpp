#include "panel/Readout.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <iterator>
#include <system_error>

#include "model/ParamTable.h"
#include "panel/PanelControls.h"
#include "panel/PanelTables.h"

namespace {

constexpr double GAIN_DB_PER_STEP = 0.0358;
constexpr int RIGHT_GAIN_ZERO = 32;
constexpr int RIGHT_BLACK_ZERO = 128;

// A double with a fixed number of decimals, as "%.Nf" prints it in the C locale. The buffer
// holds the widest double (309 integer digits) with room to spare.
std::string Fixed(double value, int decimals)
{
    std::array<char, 400> text;
    const auto r = std::to_chars(text.data(), text.data() + text.size(), value,
                                 std::chars_format::fixed, decimals);
    if (r.ec != std::errc{}) {
        return {};
    }
    return std::string(text.data(), r.ptr);
}

// " %d ": plain read-outs carry a blank on each side.
std::string Padded(int value)
{
    return " " + std::to_string(value) + " ";
}

int ToCamera(int param, int value)
{
    if (param < 0 || param >= PARAM_COUNT || g_paramTable[param].ToCamera == nullptr) {
        return value;
    }
    return g_paramTable[param].ToCamera(value);
}

// Variable shutter: each block of 256 steps is one decade of exposure time, starting at 10 us;
// inside a decade the time rises linearly from 1 to 10 times the decade's start.
std::string ShutterText(int v)
{
    const int decade = v / 256 + 1;
    const int step = v & 255;
    const double micros = std::pow(10.0, decade) * (1 + step * 0.00390625 * 9);
    if (v < 1024) {
        return "1/" + Fixed(1000000 / micros, 2) + " sec";
    }
    if (v < 1280) {
        return "1/" + Fixed(1000000 / micros, 3) + " sec";
    }
    return Fixed(micros * 0.000001, 2) + " sec";
}

}  // namespace

std::string FormatReadout(int param, int sliderId, int value)
{
    switch (sliderId) {
        case 1046:  // Variable Value
            return ShutterText(value);
        case 1024:  // GAINLEVEL
            return Fixed(value * GAIN_DB_PER_STEP, 4) + " dB";
        case 1073:  // RIGHT GAIN
            return Fixed((static_cast<double>(value) - RIGHT_GAIN_ZERO) * GAIN_DB_PER_STEP, 4) +
                   " dB";
        case 1077:  // RIGHT BLACK
            return std::to_string(static_cast<long long>(value) - RIGHT_BLACK_ZERO) + "/2048";
        default:
            return Padded(ToCamera(param, value));
    }
}

namespace {

// A caption as the button shows it: "&&" is one "&", a single "&" only marks the mnemonic.
std::string ShownCaption(const char* caption)
{
    std::string text;
    for (const char* c = caption; *c != '\0'; ++c) {
        if (*c == '&' && c[1] != '\0') {
            ++c;
        }
        text.push_back(*c);
    }
    return text;
}

bool IsHiddenControl(int id)
{
    return std::find(std::begin(HIDDEN_CONTROL_IDS), std::end(HIDDEN_CONTROL_IDS), id) !=
           std::end(HIDDEN_CONTROL_IDS);
}

}  // namespace

std::optional<std::string> PanelValueText(int param, int value)
{
    for (const SliderDef& slider : g_sliders) {
        if (slider.param == param && !IsHiddenControl(slider.sliderId)) {
            std::string text = FormatReadout(param, slider.sliderId, value);
            const size_t first = text.find_first_not_of(' ');
            const size_t last = text.find_last_not_of(' ');
            return first == std::string::npos ? std::string()
                                              : text.substr(first, last - first + 1);
        }
    }
    for (const RadioGroupDef& group : g_radioGroups) {
        if (group.param != param) {
            continue;
        }
        for (const RadioButtonDef& button : group.buttons) {
            if (button.value != value || IsHiddenControl(button.id)) {
                continue;
            }
            for (const PanelControlDef& control : g_panelControls) {
                if (control.id == button.id) {
                    return ShownCaption(control.caption);
                }
            }
        }
    }
    return std::nullopt;
}

ScanTiming ComputeScanTiming(bool partialScanOn, int start, int width)
{
    constexpr int SYNC = 3;
    if (!partialScanOn) {
        return {SYNC, 16, 2050, 10, 2079};
    }
    const int backPorch = start / 4 + 16;
    const int total = (2071 - width) / 4 + width + 20;
    return {SYNC, backPorch, width, total - backPorch - SYNC - width, total};
}

void ShowScanTiming(CPanelControls& controls)
{
    const ScanTiming t = ComputeScanTiming(controls.IsChecked(1016), controls.GetPosition(1112),
                                           controls.GetPosition(1113));
    controls.SetText(1061, Padded(t.sync));
    controls.SetText(1032, Padded(t.backPorch));
    controls.SetText(1033, Padded(t.active));
    controls.SetText(1034, Padded(t.frontPorch));
    controls.SetText(1035, Padded(t.total));
}
