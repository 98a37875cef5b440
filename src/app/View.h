#pragma once

#include <QWidget>

class CAppDocument;

// A view of the settings document: the widget that fills the main frame. The framework calls
// OnInitialUpdate when the view first shows a document (at start-up, after New and after a
// settings file was opened) and OnUpdate whenever the document asks every view to redraw
// itself from the settings object, e.g. after a read of all parameters.
class CView : public QWidget {
public:
    explicit CView(CAppDocument& document, QWidget* parent = nullptr);

    CAppDocument& GetDocument() const { return m_document; }

    virtual void OnInitialUpdate();
    virtual void OnUpdate() = 0;

    // Whether OnInitialUpdate has run: updates before it are not passed on.
    bool HadInitialUpdate() const { return m_hadInitialUpdate; }

private:
    friend class CAppDocument;
    void InitialUpdate();

    CAppDocument& m_document;
    bool m_hadInitialUpdate = false;
};
