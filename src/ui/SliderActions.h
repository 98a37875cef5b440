#pragma once

#include <optional>

#include "panel/PanelLogic.h"

// The scroll request a slider action stands for: Add moves towards the maximum, Sub towards
// the minimum, however the slider is drawn. Nothing for an action without a request.
std::optional<ScrollRequest> ScrollRequestOfAction(int action);
