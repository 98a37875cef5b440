#pragma once

#include <QString>
#include <memory>

#include "link/UserInterface.h"

class CBusyState;
class CTalvoApp;
class QWidget;

// Shows a modal message box with the given caption, icon and buttons; returns the answer as
// the core expects it (IDOK, IDCANCEL, IDYES, IDNO). A detail (why it happened) goes under the
// text. Texts are shown as plain text, never interpreted as markup, since they may carry file
// names.
int ShowMessageBox(QWidget* parent, const QString& text, const QString& caption,
                   CUserInterface::Icon icon, CUserInterface::Buttons buttons,
                   const QString& detail = QString());

// How the core reaches the operator in the desktop program: message boxes, the main frame's
// status bar, the document's views, and the busy state that keeps the windows alive while the
// camera link works (progress, Cancel, no second exchange).
class CGuiUserInterface : public CUserInterface {
public:
    explicit CGuiUserInterface(CTalvoApp& app);
    ~CGuiUserInterface() override;

    int MessageBox(const std::string& text, const std::string& caption, Icon icon,
                   Buttons buttons) override;
    int MessageBoxWithDetail(const std::string& text, const std::string& detail,
                             const std::string& caption, Icon icon, Buttons buttons) override;
    bool HasMainWindow() const override;
    void SetStatusText(const std::string& text) override;
    void SetStatusNote(const std::string& text) override;
    void UpdateAllViews() override;

    void OnExchangeBegin() override;
    void OnExchangeEnd() override;
    void OnExchangeResult(int error) override;
    bool WantsIdleCalls() const override { return true; }
    void OnLinkIdle() override;
    void OnNoAnswer(int next, int attempts) override;
    bool StopRequested() override;
    void OnJobBegin(const std::string& heading) override;
    void OnJobStep(int step, int total, const std::string& text) override;
    void OnJobEnd() override;

    CBusyState& Busy() { return *m_busy; }

    // How the last exchange with the camera went: 0 when it worked (or none was made yet),
    // else the error code it ended with. Kept from before the main window exists, so the
    // window shows how the start-up read went.
    int LastExchangeError() const { return m_exchangeError; }

private:
    CTalvoApp& m_app;
    std::unique_ptr<CBusyState> m_busy;
    int m_exchangeError = 0;
};
