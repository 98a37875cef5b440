/*
 * Test doubles for the panel code: FakeControls stands in for the dialog's controls and
 * FakeDocument for the settings document. FakeControls keeps every check, enable, position, range
 * and text in public maps that tests read and set directly; an id never touched reads as
 * unchecked, enabled and at position 0. FakeDocument holds one value per parameter starting from
 * the table defaults, logs each SendParam and counts view refreshes, also refreshing the attached
 * CPanelLogic when one is set.
 */
#pragma once

#include <array>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "model/ParamTable.h"
#include "panel/PanelControls.h"
#include "panel/PanelLogic.h"
#include "panel/PanelTables.h"

// Controls that remember what was done to them. Controls start enabled and unchecked.
class FakeControls : public CPanelControls {
public:
    bool IsChecked(int id) const override { return Get(checked, id, false); }
    void SetChecked(int id, bool on) override { checked[id] = on; }
    void Enable(int id, bool on) override { enabled[id] = on; }
    int GetPosition(int id) const override { return Get(positions, id, 0); }
    void SetPosition(int id, int position) override { positions[id] = position; }
    void SetRange(int id, int minimum, int maximum) override { ranges[id] = {minimum, maximum}; }
    void SetText(int id, const std::string& text) override { texts[id] = text; }

    bool IsEnabled(int id) const { return Get(enabled, id, true); }

    // What a click does to an exclusive group before the panel hears of it.
    void Select(int id)
    {
        // Unchecks every button in the group holding id and then checks id, leaving one button
        // checked in that group.
        const RadioLookup radio = FindRadio(id);
        for (const RadioButtonDef& b : radio.group->buttons) {
            checked[b.id] = false;
        }
        checked[id] = true;
    }

    std::map<int, bool> checked;
    std::map<int, bool> enabled;
    std::map<int, int> positions;
    std::map<int, std::pair<int, int>> ranges;
    std::map<int, std::string> texts;

private:
    template <typename V>
    static V Get(const std::map<int, V>& m, int id, V fallback)
    {
        const auto it = m.find(id);
        return it == m.end() ? fallback : it->second;
    }
};

// A document over the table defaults that records writes; parameters in `failing` refuse.
class FakeDocument : public CPanelDocument {
public:
    FakeDocument()
    {
        for (int i = 0; i < PARAM_COUNT; ++i) {
            values[i] = g_paramTable[i].defaultValue;
        }
    }

    int SendParam(int param, int value) override
    {
        writes.emplace_back(param, value);
        // A failing parameter is still logged, but is refused with -20 and keeps its value.
        if (failing.count(param)) {
            return -20;
        }
        // Returns 1 only when the value changed, so writing 5 over a stored 5 returns 0.
        const int changed = values[param] != value ? 1 : 0;
        values[param] = value;
        return changed;
    }
    int GetParam(int param) const override { return values[param]; }
    void UpdateAllViews() override
    {
        ++viewUpdates;
        // Without an attached view only the count changes.
        if (view != nullptr) {
            view->RefreshPanel();
        }
    }

    std::array<int, PARAM_COUNT> values{};
    std::vector<std::pair<int, int>> writes;
    std::set<int> failing;
    int viewUpdates = 0;
    CPanelLogic* view = nullptr;
};
