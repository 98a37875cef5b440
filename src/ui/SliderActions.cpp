/*
 * Translates a slider action code into the panel's scroll request, so scroll-bar input can drive
 * the same request type the panel logic takes for its own paging and stepping.
 */
#include "ui/SliderActions.h"

#include <QAbstractSlider>

std::optional<ScrollRequest> ScrollRequestOfAction(int action)
{
    switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            return ScrollRequest::LineDown;
        case QAbstractSlider::SliderSingleStepSub:
            return ScrollRequest::LineUp;
        case QAbstractSlider::SliderPageStepAdd:
            return ScrollRequest::PageDown;
        case QAbstractSlider::SliderPageStepSub:
            return ScrollRequest::PageUp;
        case QAbstractSlider::SliderToMinimum:
            return ScrollRequest::Top;
        case QAbstractSlider::SliderToMaximum:
            return ScrollRequest::Bottom;
        case QAbstractSlider::SliderMove:
            return ScrollRequest::ThumbTrack;
        // SliderNoAction and any code not listed land here, so the caller gets an empty optional
        // and has nothing to send.
        default:
            return std::nullopt;
    }
}
