#include "panel/PanelLogic.h"

#include <algorithm>

#include "panel/EnableRules.h"
#include "panel/PanelControls.h"
#include "panel/PanelTables.h"
#include "panel/Readout.h"

std::optional<int> StepPosition(ScrollRequest request, int thumb, int current, int minimum,
                                int maximum)
{
    constexpr long long LINE = 1;
    constexpr long long PAGE = 10;
    long long position = 0;
    switch (request) {
        case ScrollRequest::LineUp:
            position = current - LINE;
            break;
        case ScrollRequest::LineDown:
            position = current + LINE;
            break;
        case ScrollRequest::PageUp:
            position = current - PAGE;
            break;
        case ScrollRequest::PageDown:
            position = current + PAGE;
            break;
        case ScrollRequest::ThumbPosition:
        case ScrollRequest::ThumbTrack:
            position = thumb;
            break;
        case ScrollRequest::Top:
        case ScrollRequest::Bottom:
        case ScrollRequest::EndScroll:
            return std::nullopt;
    }
    // Whatever the request carries, only values the slider can show go to the camera.
    return static_cast<int>(std::max<long long>(minimum, std::min<long long>(position, maximum)));
}

void CPanelLogic::SetSliderRanges()
{
    for (const SliderDef& slider : g_sliders) {
        const SliderRange range = RangeOfParam(slider.param);
        m_controls.SetRange(slider.sliderId, range.minimum, range.maximum);
    }
}

bool CPanelLogic::OnRadioClicked(int buttonId)
{
    const RadioLookup radio = FindRadio(buttonId);
    if (radio.group == nullptr) {
        return false;
    }
    SelectRadio(radio.group->param, radio.button->value, buttonId);
    if (buttonId == 1015 || buttonId == 1016) {
        ShowScanTiming(m_controls);  // also after a failed write: the refresh restored the button
    }
    return true;
}

void CPanelLogic::SelectRadio(int param, int value, int buttonId)
{
    // Buttons report clicks that leave them unchecked too; only a selection counts.
    if (!m_controls.IsChecked(buttonId)) {
        return;
    }
    const int result = m_doc.SendParam(param, value);
    if (result < 0) {
        m_doc.UpdateAllViews();  // puts the clicked group, and everything else, back
        return;
    }
    if (result > 0) {
        ApplyEnableRules(m_controls, buttonId);
    }
}

void CPanelLogic::ExecuteAutoWhiteBalance()
{
    if (m_doc.SendParam(PARAM_WHITE_BALANCE_MODE, WB_MODE_AWC_EXECUTE) < 0) {
        m_doc.UpdateAllViews();
    }
}

void CPanelLogic::OnHScroll(int sliderId, ScrollRequest request, int thumb)
{
    const SliderDef* slider = FindSlider(sliderId);
    if (slider == nullptr) {
        return;
    }
    const int current = m_controls.GetPosition(sliderId);
    const SliderRange range = RangeOfParam(slider->param);
    const std::optional<int> position =
        StepPosition(request, thumb, current, range.minimum, range.maximum);
    if (!position) {
        return;
    }
    if (m_doc.SendParam(slider->param, *position) >= 0) {
        ShowValue(slider->param, sliderId, slider->readoutId, *position);
    } else {
        m_controls.SetPosition(sliderId, current);  // the thumb shows the stored value again
    }
}

void CPanelLogic::OnVScroll(int sliderId, ScrollRequest request, int thumb)
{
    if (sliderId != ID_SCAN_START && sliderId != ID_SCAN_WIDTH) {
        return;
    }
    const SliderDef& moved = *FindSlider(sliderId);
    const SliderDef& other = *FindSlider(sliderId == ID_SCAN_START ? ID_SCAN_WIDTH : ID_SCAN_START);
    const int current = m_controls.GetPosition(sliderId);
    const SliderRange range = RangeOfParam(moved.param);
    const std::optional<int> position =
        StepPosition(request, thumb, current, range.minimum, range.maximum);
    if (!position) {
        return;
    }

    // The scanned lines must stay on the sensor: shrink the other slider first. A refusal
    // leaves that slider as it was; the moved one is written all the same.
    const int otherLimit = SCAN_START_PLUS_WIDTH_MAX - *position;
    if (m_controls.GetPosition(other.sliderId) > otherLimit &&
        m_doc.SendParam(other.param, otherLimit) >= 0) {
        ShowValue(other.param, other.sliderId, other.readoutId, otherLimit);
    }
    if (m_doc.SendParam(moved.param, *position) >= 0) {
        ShowValue(moved.param, sliderId, moved.readoutId, *position);
    } else {
        m_controls.SetPosition(sliderId, current);
    }
    ShowScanTiming(m_controls);
}

void CPanelLogic::ShowValue(int param, int sliderId, int readoutId, int value)
{
    m_controls.SetPosition(sliderId, value);
    m_controls.SetText(readoutId, FormatReadout(param, sliderId, value));
    ApplyEnableRules(m_controls, sliderId);
}

void CPanelLogic::RefreshPanel()
{
    // A value without a button (TRIGGER MODE 3, WHITE BALANCE 3 after ADJUST, SHUTTER SPEED 9
    // to 254) leaves its whole group unchecked.
    for (const RadioGroupDef& group : g_radioGroups) {
        const int value = m_doc.GetParam(group.param);
        for (const RadioButtonDef& button : group.buttons) {
            m_controls.SetChecked(button.id, button.value == value);
        }
    }
    for (const SliderDef& slider : g_sliders) {
        ShowValue(slider.param, slider.sliderId, slider.readoutId, m_doc.GetParam(slider.param));
    }
    ShowScanTiming(m_controls);
    ApplyEnableRules(m_controls, 0);
}
