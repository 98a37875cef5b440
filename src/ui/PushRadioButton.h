#pragma once

#include <QPushButton>

// A radio button drawn as a push button that stays down: put it in an exclusive QButtonGroup.
// The selected one is filled with the selection colour, greyed or not, so the operator sees
// the choice at a glance (a style's "down" shade is barely darker than a raised button), and
// assistive technology meets a radio button with its checked state and the Toggle action.
class CPushRadioButton : public QPushButton {
public:
    explicit CPushRadioButton(const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
