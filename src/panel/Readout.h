#pragma once

#include <optional>
#include <string>

class CPanelControls;

// Text of a slider's read-out for a stored value. The slider id picks the unit (exposure time,
// decibels, black level fraction); every other slider shows its parameter's value as " %d ".
// Numbers are printed the same way whatever the process locale is.
std::string FormatReadout(int param, int sliderId, int value);

// A value as the panel shows it: its slider's read-out without the padding blanks, or the
// caption of the radio button that stands for it. Nothing for a parameter the panel does not
// show (or hides), or a value that no button of its group stands for.
std::optional<std::string> PanelValueText(int param, int value);

// Line counts of one video frame for the partial scan settings.
struct ScanTiming {
    int sync;
    int backPorch;
    int active;
    int frontPorch;
    int total;
};

// With partial scan off the sensor's full frame, whatever START and WIDTH hold.
ScanTiming ComputeScanTiming(bool partialScanOn, int start, int width);

// Reads partial scan ON (1016), START (1112) and WIDTH (1113) from the panel and writes the
// five timing read-outs 1061, 1032, 1033, 1034, 1035.
void ShowScanTiming(CPanelControls& controls);
