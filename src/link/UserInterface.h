#pragma once

#include <string>

// How the core reaches the operator. The desktop program shows real windows, the
// command-line tool writes to stderr, and tests record what would have been shown.
class CUserInterface {
public:
    enum class Icon { None, Stop, Exclamation, Information, Question };
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
    enum Answer { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

    virtual ~CUserInterface() = default;

    // Shows a modal message box and returns the button pressed.
    virtual int MessageBox(const std::string& text, const std::string& caption, Icon icon,
                           Buttons buttons = Buttons::Ok) = 0;

    // The same, with a detail under the text: why it happened (which device, what the system
    // said). The text stays as it is; without a detail this is MessageBox. By default the
    // detail follows the text after a blank line.
    virtual int MessageBoxWithDetail(const std::string& text, const std::string& detail,
                                     const std::string& caption, Icon icon,
                                     Buttons buttons = Buttons::Ok)
    {
        return MessageBox(detail.empty() ? text : text + "\n\n" + detail, caption, icon, buttons);
    }

    // Whether a main window exists to show status texts in.
    virtual bool HasMainWindow() const { return false; }

    // Puts a text into the status bar's message pane and shows it at once.
    virtual void SetStatusText(const std::string& /*text*/) {}

    // Asks every view to redraw itself from the stored camera values.
    virtual void UpdateAllViews() {}

    // ---- While the camera link works -------------------------------------------------
    // The desktop program keeps its windows alive during camera work; the command-line tool
    // and the tests wait plainly. Nothing here changes a byte on the line.

    // An exchange with the camera (a command, or a query with its reply) begins and ends.
    // Exchanges never nest.
    virtual void OnExchangeBegin() {}
    virtual void OnExchangeEnd() {}
    // How the exchange that just ended went: 0 when the camera answered as it should, else the
    // error code it recorded. Follows OnExchangeEnd.
    virtual void OnExchangeResult(int /*error*/) {}

    // Whether OnLinkIdle should be called while the link waits for the camera. When true, no
    // wait lasts longer than LINK_IDLE_INTERVAL_MS without a call.
    virtual bool WantsIdleCalls() const { return false; }
    virtual void OnLinkIdle() {}

    // An attempt got no answer in time and attempt `next` of `attempts` follows.
    virtual void OnNoAnswer(int /*next*/, int /*attempts*/) {}

    // Whether the operator asked to stop: retries end after the attempt in progress (the
    // exchange then fails with its own error), and jobs stop between two steps.
    virtual bool StopRequested() { return false; }

    // A job of many exchanges begins (heading: what the operator asked for), reaches a step
    // (text: which, e.g. "Reading 41 of 83: GAIN LEVEL") and ends.
    virtual void OnJobBegin(const std::string& /*heading*/) {}
    virtual void OnJobStep(int /*step*/, int /*total*/, const std::string& /*text*/) {}
    virtual void OnJobEnd() {}

    // A status text that stays until camera work begins again: the idle text does not
    // replace it (how far a stopped job got).
    virtual void SetStatusNote(const std::string& text) { SetStatusText(text); }

    static constexpr int LINK_IDLE_INTERVAL_MS = 10;
};

// The interface in use; by default messages go to stderr.
CUserInterface& TheUserInterface();

// Installs an interface (nullptr restores the default). The caller keeps ownership.
void SetUserInterface(CUserInterface* ui);
