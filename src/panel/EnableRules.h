#pragma once

class CPanelControls;

// Greys the panel's controls that have no effect in the selected modes and enables them when
// they matter. The rules read nothing but the radio buttons' check states.

// Re-applies every rule group whose trigger range holds the id; 0 re-applies them all.
void ApplyEnableRules(CPanelControls& controls, int id);

// Trigger mode FIXED or 1TRIG: the trigger sets the exposure, so automatic level control is
// locked, and with 1TRIG the shutter as well.
void ApplyTriggerLockRules(CPanelControls& controls);

// Trigger mode OFF or VD CONT: gain, video level and shutter follow the ALC selection.
void ApplyAlcRules(CPanelControls& controls);
