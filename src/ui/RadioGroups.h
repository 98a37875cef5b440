#pragma once

#include <functional>

class QButtonGroup;

// Calls `chosen` with a button's id once for every choice the operator makes in an exclusive
// group: a click or Space (on the selected button too: the same choice again), an arrow key,
// the Toggle or Press action of assistive technology. A change made while `redrawing` answers
// true - the form showing stored values - is no choice.
void ConnectRadioChoice(QButtonGroup* group, std::function<bool()> redrawing,
                        std::function<void(int id)> chosen);

// Keys in an exclusive group as in radio groups on the desktop. Tab enters the group on its
// selected button (the first usable one while none is selected) and leaves it for the next
// control, so Space never picks another value by accident. The arrow keys click the next
// (Down, Right) or previous (Up, Left) usable button in the group's order, wrapping around,
// and the focus follows a button that took the selection. Call once the group has its buttons.
void UseRadioGroupKeys(QButtonGroup* group);
