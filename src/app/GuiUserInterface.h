#pragma once

#include <QString>

#include "link/UserInterface.h"

class CTalvoApp;
class QWidget;

// Shows a modal message box with the given caption, icon and buttons; returns the answer as
// the core expects it (IDOK, IDCANCEL, IDYES, IDNO). Texts are shown as plain text, never
// interpreted as markup, since they may carry file names.
int ShowMessageBox(QWidget* parent, const QString& text, const QString& caption,
                   CUserInterface::Icon icon, CUserInterface::Buttons buttons);

// How the core reaches the operator in the desktop program: message boxes, the main frame's
// status bar, and the document's views.
class CGuiUserInterface : public CUserInterface {
public:
    explicit CGuiUserInterface(CTalvoApp& app) : m_app(app) {}

    int MessageBox(const std::string& text, const std::string& caption, Icon icon,
                   Buttons buttons) override;
    bool HasMainWindow() const override;
    void SetStatusText(const std::string& text) override;
    void UpdateAllViews() override;

private:
    CTalvoApp& m_app;
};
