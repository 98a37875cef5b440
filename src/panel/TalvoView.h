#pragma once

#include <QSize>
#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "panel/PanelLogic.h"
#include "panel/PanelTables.h"
#include "panel/PanelWidgets.h"

class CAwcCamera;
class CAwcWaitDlg;
class CFactoryDocument;
class CTalvoDoc;
class QSlider;

// The control panel: every camera parameter on one form. A click or a slider movement is
// written to the camera at once; the form always shows the stored values. The decisions are
// CPanelLogic's; this class builds the form and passes its widgets' events on.
//
// Hosting: construct it over the document, call OnInitialUpdate() when it first shows a
// document (and again after New or Open), OnUpdate() whenever every view is to redraw itself.
// The form has a fixed size in dialog units of its font (sizeHint); put it in a scroll area.
class CTalvoView : public QWidget {
public:
    // The desktop program's panel: writes through the document, the white balance wait reads
    // through the document's settings object.
    explicit CTalvoView(CTalvoDoc& document, QWidget* parent = nullptr);
    // A panel over any document and camera (tests, other hosts). Both must outlive the panel.
    CTalvoView(CPanelDocument& document, CAwcCamera& awcCamera, QWidget* parent = nullptr);
    ~CTalvoView() override;

    CTalvoView(const CTalvoView&) = delete;
    CTalvoView& operator=(const CTalvoView&) = delete;

    // The document is shown for the first time (start, New, Open): slider ranges, the wait
    // window's first reset, the main window's title, hiding the controls that are not used,
    // then OnUpdate().
    void OnInitialUpdate();
    // Redraws every control from the stored values.
    void OnUpdate();

    // Gives a command button (FACTORY SET 1157, CHECK 1158, DETECT 1169) its handler; a button
    // is usable only while it has one.
    void BindCommand(int id, std::function<void()> handler);

    // FACTORY SET and CHECK work on this document (the desktop program's panel has its own).
    // It must outlive the panel.
    void UseFactoryDocument(CFactoryDocument& document);

    // The service configuration shows CHECK and the white-spot group with DETECT, which the
    // operators' panel keeps hidden. Takes effect at the next initial update.
    void SetServiceConfiguration(bool service) { m_serviceConfiguration = service; }

    // The widget of a control or group box id; nullptr for an unknown id.
    QWidget* Control(int id) const { return m_controls.Widget(id); }
    // Whether a control, or a group box's caption, is enabled.
    bool IsControlEnabled(int id) const { return m_controls.IsEnabled(id); }
    CAwcWaitDlg* AwcWaitDlg() const { return m_awcDlg; }

    QSize sizeHint() const override { return m_formSize; }
    QSize minimumSizeHint() const override { return m_formSize; }

protected:
    void changeEvent(QEvent* event) override;

private:
    CTalvoView(std::unique_ptr<CPanelDocument> ownedDocument,
               std::unique_ptr<CAwcCamera> ownedCamera, CPanelDocument* document,
               CAwcCamera* awcCamera, QWidget* parent);

    void Build();
    void Layout();
    void OnSliderAction(QSlider* slider, int id, int action);
    void OnSliderValue(QSlider* slider, int id, int value);
    void Scroll(QSlider* slider, int id, ScrollRequest request, int thumb);
    void OnCommand(int id);
    void OnAdjust();
    void OnFactorySet(CFactoryDocument& document);
    void OnCheck(CFactoryDocument& document);

    std::unique_ptr<CPanelDocument> m_ownedDocument;
    std::unique_ptr<CAwcCamera> m_ownedCamera;
    std::unique_ptr<CFactoryDocument> m_ownedFactory;
    CPanelWidgets m_controls;
    CPanelLogic m_logic;
    CAwcWaitDlg* m_awcDlg = nullptr;
    std::array<CPanelGroupBox*, PANEL_GROUP_COUNT> m_groups{};
    std::vector<QWidget*> m_widgets;  // in the order of the control table
    std::map<int, std::function<void()>> m_commands;
    bool m_hadInitialUpdate = false;
    bool m_serviceConfiguration = false;
    QSize m_formSize;
};
