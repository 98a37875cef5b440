/*
 * A CUserInterface that installs itself as the current interface when built and clears it when
 * destroyed, so core code running in a test reports here. Every box, status text, job heading,
 * step and note is appended to a public vector for the test to inspect. Boxes return the preset
 * answer. StopRequested turns true once a step at or past stopAtStep is reported, which lets a
 * test cancel a job at a chosen step.
 */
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
        std::string detail;  // shown under the text
    };

    RecordingUi() { SetUserInterface(this); }
    // Clears the global interface unconditionally, even when another instance was installed after
    // this one.
    ~RecordingUi() override { SetUserInterface(nullptr); }

    int MessageBox(const std::string& text, const std::string& caption, Icon icon,
                   Buttons buttons) override
    {
        boxes.push_back({text, caption, icon, buttons, {}});
        return answer;
    }
    int MessageBoxWithDetail(const std::string& text, const std::string& detail,
                             const std::string& caption, Icon icon, Buttons buttons) override
    {
        boxes.push_back({text, caption, icon, buttons, detail});
        return answer;
    }
    bool HasMainWindow() const override { return mainWindow; }
    void SetStatusText(const std::string& text) override { statusTexts.push_back(text); }
    void UpdateAllViews() override { ++viewUpdates; }
    void OnJobBegin(const std::string& heading) override { jobs.push_back(heading); }
    void OnJobStep(int step, int /*total*/, const std::string& text) override
    {
        steps.push_back(text);
        // Once set, stop stays true; nothing here clears it.
        if (step >= stopAtStep) {
            stop = true;  // the operator presses Cancel while this step runs
        }
    }
    void OnJobEnd() override { ++jobsEnded; }
    void SetStatusNote(const std::string& text) override { notes.push_back(text); }
    bool StopRequested() override { return stop; }

    std::vector<Box> boxes;
    std::vector<std::string> statusTexts;
    std::vector<std::string> jobs;   // headings of the jobs begun
    std::vector<std::string> steps;  // every step's text
    std::vector<std::string> notes;
    int jobsEnded = 0;
    // Large enough that no job reaches it unless a test lowers it.
    int stopAtStep = 1 << 30;
    bool stop = false;
    int viewUpdates = 0;
    int answer = IDOK;
    bool mainWindow = false;
};
