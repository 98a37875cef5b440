/*
 * Implements the panel's widget layer: a group box that can grey its caption alone, a slider that
 * ignores the wheel without focus and turns Home/End into end requests, and CPanelWidgets, which
 * maps control ids to registered Qt widgets so the panel logic can check, enable, move and label
 * controls by id. The Add methods must run before any lookup; for an id never registered, the
 * setters do nothing and the getters return false, 0 or nullptr. Slider positions are read from
 * m_committed, which only AddSlider, SetPosition and SetRange update, so GetPosition never
 * reflects a drag in progress.
 */
#include "panel/PanelWidgets.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QLabel>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyleOptionGroupBox>
#include <QStylePainter>
#include <QWheelEvent>

void CPanelGroupBox::SetCaptionEnabled(bool enabled)
{
    if (enabled != m_captionEnabled) {
        m_captionEnabled = enabled;
        update();
    }
}

void CPanelGroupBox::paintEvent(QPaintEvent* /*event*/)
{
    QStylePainter painter(this);
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    // Only the drawing option is marked disabled; the QGroupBox itself stays enabled, so its child
    // controls keep their own enabled state.
    if (!m_captionEnabled) {
        option.state &= ~QStyle::State_Enabled;
        option.palette.setCurrentColorGroup(QPalette::Disabled);
    }
    painter.drawComplexControl(QStyle::CC_GroupBox, option);
}

void CPanelSlider::wheelEvent(QWheelEvent* event)
{
    if (!hasFocus()) {
        event->ignore();  // goes on to the form around the slider
        return;
    }
    QSlider::wheelEvent(event);
}

void CPanelSlider::keyPressEvent(QKeyEvent* event)
{
    // The slider's own Home and End are end requests, which the panel's step rule ignores.
    if (event->key() == Qt::Key_Home || event->key() == Qt::Key_End) {
        // Home passes minimum() and End passes maximum(), e.g. 0 or 255 for a 0..255 slider; the
        // event is accepted even without a handler, so QSlider never moves itself.
        if (m_onEnd) {
            m_onEnd(event->key() == Qt::Key_Home ? minimum() : maximum());
        }
        event->accept();
        return;
    }
    QSlider::keyPressEvent(event);
}

void CPanelWidgets::AddButton(int id, QAbstractButton* button, QButtonGroup* group)
{
    m_widgets[id] = button;
    // Re-adding an id replaces the earlier entry, and the widget map is shared by all Add methods.
    m_buttons[id] = {button, group};
}

void CPanelWidgets::AddSlider(int id, QSlider* slider)
{
    m_widgets[id] = slider;
    m_sliders[id] = slider;
    // Seeds the committed position so GetPosition is valid before any SetPosition.
    m_committed[id] = slider->value();
}

void CPanelWidgets::AddText(int id, QLabel* label, const QString& accessibleName)
{
    m_widgets[id] = label;
    m_texts[id] = {label, accessibleName};
    if (!accessibleName.isEmpty()) {
        label->setAccessibleName(accessibleName);
    }
}

void CPanelWidgets::AddGroupBox(int id, CPanelGroupBox* box)
{
    m_widgets[id] = box;
    m_boxes[id] = box;
}

QWidget* CPanelWidgets::Widget(int id) const
{
    const auto it = m_widgets.find(id);
    return it == m_widgets.end() ? nullptr : it->second;
}

QSlider* CPanelWidgets::Slider(int id) const
{
    const auto it = m_sliders.find(id);
    return it == m_sliders.end() ? nullptr : it->second;
}

bool CPanelWidgets::IsChecked(int id) const
{
    const auto it = m_buttons.find(id);
    return it != m_buttons.end() && it->second.button->isCheckable() &&
           it->second.button->isChecked();
}

void CPanelWidgets::SetChecked(int id, bool checked)
{
    const auto it = m_buttons.find(id);
    if (it == m_buttons.end() || !it->second.button->isCheckable()) {
        return;
    }
    QAbstractButton* button = it->second.button;
    QButtonGroup* group = it->second.group;
    // A counter rather than a flag, so nested calls from toggled handlers keep IsRedrawing true
    // until the outermost call returns; the scope guard decrements it on both return paths.
    ++m_redrawing;
    const auto done = qScopeGuard([this] { --m_redrawing; });
    // An exclusive group refuses to uncheck its checked button, yet a stored value without a
    // button must show the whole group unchecked.
    if (!checked && group != nullptr && group->exclusive() && button->isChecked()) {
        // Exclusivity is off only for this one uncheck, leaving no button checked; restoring it
        // keeps later clicks exclusive.
        group->setExclusive(false);
        button->setChecked(false);
        group->setExclusive(true);
        return;
    }
    button->setChecked(checked);
}

void CPanelWidgets::Enable(int id, bool enabled)
{
    // Group boxes are checked first, so enabling a box id changes only its caption and never
    // disables the children inside it.
    if (const auto box = m_boxes.find(id); box != m_boxes.end()) {
        box->second->SetCaptionEnabled(enabled);
        return;
    }
    if (QWidget* widget = Widget(id)) {
        widget->setEnabled(enabled);
    }
}

bool CPanelWidgets::IsEnabled(int id) const
{
    if (const auto box = m_boxes.find(id); box != m_boxes.end()) {
        return box->second->IsCaptionEnabled();
    }
    const QWidget* widget = Widget(id);
    return widget != nullptr && widget->isEnabled();
}

int CPanelWidgets::GetPosition(int sliderId) const
{
    const auto it = m_committed.find(sliderId);
    return it == m_committed.end() ? 0 : it->second;
}

void CPanelWidgets::SetPosition(int sliderId, int position)
{
    QSlider* slider = Slider(sliderId);
    if (slider == nullptr) {
        return;
    }
    // Blocking signals keeps valueChanged handlers from taking this move for operator input.
    const QSignalBlocker blocker(slider);
    slider->setValue(position);
    // The slider keeps a stored value from outside its range at the nearest end, and so does
    // the position the panel works with.
    m_committed[sliderId] = slider->value();
}

void CPanelWidgets::SetRange(int sliderId, int minimum, int maximum)
{
    QSlider* slider = Slider(sliderId);
    if (slider == nullptr) {
        return;
    }
    const QSignalBlocker blocker(slider);
    // setRange clamps the current value, e.g. 300 into 0..255 becomes 255, so the committed
    // position is read back afterwards.
    slider->setRange(minimum, maximum);
    m_committed[sliderId] = slider->value();
}

void CPanelWidgets::SetText(int id, const std::string& text)
{
    const auto it = m_texts.find(id);
    if (it == m_texts.end()) {
        return;
    }
    const QString shown = QString::fromStdString(text);
    it->second.label->setText(shown);
    // With name "Gain" and text " 12 ", the accessible name becomes "Gain: 12".
    if (!it->second.name.isEmpty()) {
        it->second.label->setAccessibleName(it->second.name + QStringLiteral(": ") +
                                            shown.trimmed());
    }
}
