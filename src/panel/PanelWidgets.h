#pragma once

#include <QGroupBox>
#include <QSlider>
#include <QString>
#include <functional>
#include <string>
#include <unordered_map>

#include "panel/PanelControls.h"

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QWidget;

// A group box whose caption can be greyed on its own. Greying a box greys its caption only:
// the controls inside keep their own state, each greyed or enabled by its own rule.
class CPanelGroupBox : public QGroupBox {
public:
    explicit CPanelGroupBox(const QString& title, QWidget* parent = nullptr)
        : QGroupBox(title, parent)
    {
    }

    void SetCaptionEnabled(bool enabled);
    bool IsCaptionEnabled() const { return m_captionEnabled; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_captionEnabled = true;
};

// A slider that takes the mouse wheel only when it has the focus, so that scrolling over the
// form moves the form and never writes a value to the camera by accident.
class CPanelSlider : public QSlider {
public:
    explicit CPanelSlider(Qt::Orientation orientation, QWidget* parent = nullptr)
        : QSlider(orientation, parent)
    {
    }

    // Home and End ask for the minimum and the maximum as a position, like a drag to the end:
    // the handler gets the position and moves the slider. Without a handler they do nothing.
    void SetEndHandler(std::function<void(int position)> handler) { m_onEnd = std::move(handler); }

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void(int)> m_onEnd;
};

// The panel's widgets by control id, as the panel logic sees them. The map does not own the
// widgets; the form that registers them does, and outlives the map's use.
class CPanelWidgets : public CPanelControls {
public:
    // A radio button with the exclusive group it belongs to, or a push button (no group).
    void AddButton(int id, QAbstractButton* button, QButtonGroup* group = nullptr);
    void AddSlider(int id, QSlider* slider);
    // A read-out; with a name, its accessible name tells the name and the value shown.
    void AddText(int id, QLabel* label, const QString& accessibleName = QString());
    void AddGroupBox(int id, CPanelGroupBox* box);

    // The widget of an id; nullptr for an unknown id.
    QWidget* Widget(int id) const;
    QSlider* Slider(int id) const;

    bool IsChecked(int id) const override;
    void SetChecked(int id, bool checked) override;
    void Enable(int id, bool enabled) override;
    int GetPosition(int sliderId) const override;
    void SetPosition(int sliderId, int position) override;
    void SetRange(int sliderId, int minimum, int maximum) override;
    void SetText(int id, const std::string& text) override;

    // Whether the control, or a group box's caption, is enabled.
    bool IsEnabled(int id) const;
    // True while the buttons are being set to show stored values: their toggles are no choice
    // of the operator's.
    bool IsRedrawing() const { return m_redrawing > 0; }

private:
    struct Button {
        QAbstractButton* button;
        QButtonGroup* group;
    };
    struct Text {
        QLabel* label;
        QString name;
    };

    std::unordered_map<int, QWidget*> m_widgets;
    std::unordered_map<int, Button> m_buttons;
    std::unordered_map<int, QSlider*> m_sliders;
    std::unordered_map<int, int> m_committed;  // slider positions last set, apart from drags
    std::unordered_map<int, Text> m_texts;
    std::unordered_map<int, CPanelGroupBox*> m_boxes;
    int m_redrawing = 0;
};
