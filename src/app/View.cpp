/*
 * Views' default first update is an ordinary redraw; InitialUpdate marks it done before running
 * it.
 */
#include "app/View.h"

CView::CView(CAppDocument& document, QWidget* parent) : QWidget(parent), m_document(document) {}

void CView::OnInitialUpdate()
{
    OnUpdate();
}

void CView::InitialUpdate()
{
    m_hadInitialUpdate = true;
    OnInitialUpdate();
}
