#pragma once

#include <functional>

#include "app/View.h"

class QScrollArea;

// A view made of a widget that draws itself from the settings object, such as the control
// panel: the widget sits in a scroll area (it keeps its own size), and the framework's initial
// update and update reach it through the two functions.
class CHostedView : public CView {
public:
    CHostedView(CAppDocument& document, QWidget* content, std::function<void()> initialUpdate,
                std::function<void()> update, QWidget* parent = nullptr);

    void OnInitialUpdate() override;
    void OnUpdate() override;

    QWidget* Content() const { return m_content; }

private:
    QWidget* m_content;
    std::function<void()> m_initialUpdate;
    std::function<void()> m_update;
};
