#pragma once

#include "panel/PanelTables.h"

// Where the form puts its group boxes and controls, in dialog units from the form's top left
// corner. Top-level groups keep the panel's rectangles, with one exception: the ALC box runs
// down to the bottom of the SHUTTER SPEED box beside it, so its three level rows fit inside it.
// Everything else (sub-groups, single controls) is placed here.

DluRect PanelGroupRect(PanelGroupIndex group);

// An empty rectangle for a control the layout does not know.
DluRect PanelControlRect(const PanelControlDef& control);
