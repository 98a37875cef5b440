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

    // Whether a main window exists to show status texts in.
    virtual bool HasMainWindow() const { return false; }

    // Puts a text into the status bar's message pane and shows it at once.
    virtual void SetStatusText(const std::string& /*text*/) {}

    // Asks every view to redraw itself from the stored camera values.
    virtual void UpdateAllViews() {}
};

// The interface in use; by default messages go to stderr.
CUserInterface& TheUserInterface();

// Installs an interface (nullptr restores the default). The caller keeps ownership.
void SetUserInterface(CUserInterface* ui);
