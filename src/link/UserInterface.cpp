/*
 * Supplies the fallback operator interface, which prints message boxes to stderr; TheUserInterface
 * returns it whenever no interface has been installed.
 */
#include "link/UserInterface.h"

#include <cstdio>

namespace {

class StderrUserInterface : public CUserInterface {
public:
    int MessageBox(const std::string& text, const std::string& caption, Icon /*icon*/,
                   Buttons buttons) override
    {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        // Nobody can answer a question here: take the choice that changes nothing.
        switch (buttons) {
            case Buttons::Ok:
                return IDOK;
            case Buttons::OkCancel:
            case Buttons::YesNoCancel:
                return IDCANCEL;
            case Buttons::YesNo:
                return IDNO;
        }
        // Reached only if buttons holds a value outside the four enumerators.
        return IDCANCEL;
    }
};

StderrUserInterface g_stderrUi;
CUserInterface* g_ui = nullptr;

}  // namespace

CUserInterface& TheUserInterface()
{
    // Null means nothing is installed, so SetUserInterface(nullptr) brings back the stderr
    // fallback.
    return g_ui != nullptr ? *g_ui : g_stderrUi;
}

void SetUserInterface(CUserInterface* ui)
{
    g_ui = ui;
}
