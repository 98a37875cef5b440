#pragma once

#include <string>
#include <vector>

#include "link/UserInterface.h"

// Records what the core would have shown the operator, and installs itself for its lifetime.
class RecordingUi : public CUserInterface {
public:
    struct Box {
        std::string text;
        std::string caption;
        Icon icon;
        Buttons buttons;
    };

    RecordingUi() { SetUserInterface(this); }
    ~RecordingUi() override { SetUserInterface(nullptr); }

    int MessageBox(const std::string& text, const std::string& caption, Icon icon,
                   Buttons buttons) override
    {
        boxes.push_back({text, caption, icon, buttons});
        return answer;
    }
    bool HasMainWindow() const override { return mainWindow; }
    void SetStatusText(const std::string& text) override { statusTexts.push_back(text); }
    void UpdateAllViews() override { ++viewUpdates; }

    std::vector<Box> boxes;
    std::vector<std::string> statusTexts;
    int viewUpdates = 0;
    int answer = IDOK;
    bool mainWindow = false;
};
