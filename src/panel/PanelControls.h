#pragma once

#include <string>

// The panel's controls as the rules see them: known by numeric control id, nothing else. The
// desktop form maps ids to widgets; tests record what would have happened to them. Ids that
// the implementation does not know are ignored.
class CPanelControls {
public:
    virtual ~CPanelControls() = default;

    // True only when the button is fully checked (a third, indeterminate state counts as not).
    virtual bool IsChecked(int id) const = 0;
    virtual void SetChecked(int id, bool checked) = 0;

    // Greys or enables a control; a greyed control keeps its value and check state.
    virtual void Enable(int id, bool enabled) = 0;

    // A slider's committed position: the one last set with SetPosition, which is the stored
    // value, not wherever a drag in progress currently holds the thumb.
    virtual int GetPosition(int sliderId) const = 0;
    virtual void SetPosition(int sliderId, int position) = 0;
    virtual void SetRange(int sliderId, int minimum, int maximum) = 0;

    // Text of a read-out.
    virtual void SetText(int id, const std::string& text) = 0;
};
