/*
 * Wraps a content widget as a document view. The widget fills the view inside a frameless scroll
 * area aligned top-left, and the framework's two update calls run the functions given.
 */
#include "app/HostedView.h"

#include <QScrollArea>
#include <QVBoxLayout>

CHostedView::CHostedView(CAppDocument& document, QWidget* content,
                         std::function<void()> initialUpdate, std::function<void()> update,
                         QWidget* parent)
    : CView(document, parent),
      m_content(content),
      m_initialUpdate(std::move(initialUpdate)),
      m_update(std::move(update))
{
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(content);
    scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
}

void CHostedView::OnInitialUpdate()
{
    if (m_initialUpdate) {
        m_initialUpdate();
    } else {
        // With no initial-update function, the first update is an ordinary one, so a view given
        // only an update function still draws itself at once.
        OnUpdate();
    }
}

void CHostedView::OnUpdate()
{
    if (m_update) {
        m_update();
    }
}
