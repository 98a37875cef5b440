#pragma once

#include "link/UserInterface.h"
#include "model/TalvoDoc.h"
#include "panel/PanelLogic.h"

// The settings document as the panel uses it: writes through the document's wrappers (which
// keep its modified flag), values from the settings object, and redraws through the user
// interface, which asks every view of the document.
class CTalvoDocPanel : public CPanelDocument {
public:
    explicit CTalvoDocPanel(CTalvoDoc& document) : m_doc(document) {}

    int SendParam(int param, int value) override { return m_doc.SendParam(param, value); }
    int GetParam(int param) const override { return m_doc.GetParam(param); }
    void UpdateAllViews() override { TheUserInterface().UpdateAllViews(); }

private:
    CTalvoDoc& m_doc;
};
