#pragma once

#include <optional>

class CPanelControls;

// What the panel needs of the document: single-parameter writes and the stored values.
class CPanelDocument {
public:
    virtual ~CPanelDocument() = default;

    // Writes one parameter: negative on failure (the operator has been told, the stored value
    // is unchanged), 1 when the stored value changed, 0 when it already held the value.
    virtual int SendParam(int param, int value) = 0;
    virtual int GetParam(int param) const = 0;
    // Makes every view redraw itself from the stored values (the panel: RefreshPanel).
    virtual void UpdateAllViews() = 0;
};

// Slider scroll requests. Left and up move towards the minimum, right and down towards the
// maximum, whichever way the slider is drawn.
enum class ScrollRequest {
    LineUp,    // line left / line up
    LineDown,  // line right / line down
    PageUp,    // page left / page up
    PageDown,  // page right / page down
    ThumbPosition,
    ThumbTrack,
    Top,     // to the left end
    Bottom,  // to the right end
    EndScroll,
};

// New slider position for a request, or nothing when the request is to be ignored. The
// result always lies within the range, also for a thumb position from outside it.
std::optional<int> StepPosition(ScrollRequest request, int thumb, int current, int minimum,
                                int maximum);

// The panel's handlers: every write goes to the camera at once through the document, and the
// controls always show the stored values.
class CPanelLogic {
public:
    CPanelLogic(CPanelDocument& document, CPanelControls& controls)
        : m_doc(document), m_controls(controls)
    {
    }

    // Sets every slider's range from its parameter (once, before the first refresh).
    void SetSliderRanges();

    // A click on a radio button bound to a parameter; false when the id is no such button.
    bool OnRadioClicked(int buttonId);
    void SelectRadio(int param, int value, int buttonId);

    // ADJUST: starts an automatic white balance run in the camera. The caller then shows the
    // wait window, whether or not the write succeeded.
    void ExecuteAutoWhiteBalance();

    // Scroll requests from horizontal sliders, and from the vertical START and WIDTH sliders.
    // `thumb` is the position the request carries (thumb position, thumb track).
    void OnHScroll(int sliderId, ScrollRequest request, int thumb);
    void OnVScroll(int sliderId, ScrollRequest request, int thumb);

    // Moves the slider to the value, writes its read-out and re-applies the enabling rules.
    void ShowValue(int param, int sliderId, int readoutId, int value);

    // Sets every control from the stored values.
    void RefreshPanel();

private:
    CPanelDocument& m_doc;
    CPanelControls& m_controls;
};
