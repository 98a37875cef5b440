/*
 * Checks the static panel tables against each other and against the parameter table. Group and
 * control ids must be unique, radio bindings must point at radio controls sharing one box, and
 * slider bindings must pair a slider of the right orientation with a read-out in the same box. The
 * tests also check that slider ranges come from RangeOfParam and that every group fits on the
 * form. The Control helper walks g_panelControls directly, so each binding is checked against the
 * same entries FindRadio and FindSlider return.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "model/ParamTable.h"
#include "panel/PanelTables.h"

namespace {

// Linear search by id that returns null when no control has that id; callers assert on it before
// dereferencing.
const PanelControlDef* Control(int id)
{
    for (const PanelControlDef& c : g_panelControls) {
        if (c.id == id) {
            return &c;
        }
    }
    return nullptr;
}

TEST(PanelTables, EveryIdNamesOneControl)
{
    std::set<int> ids;
    for (const PanelGroupDef& g : g_panelGroups) {
        // Id 0 is skipped in both loops, so any number of entries may carry it; only nonzero ids
        // must be unique across groups and controls together.
        if (g.id != 0) {
            EXPECT_TRUE(ids.insert(g.id).second) << g.id;
        }
    }
    for (const PanelControlDef& c : g_panelControls) {
        if (c.id != 0) {
            EXPECT_TRUE(ids.insert(c.id).second) << c.id;
        }
        EXPECT_NE(c.caption, nullptr) << c.id;
    }
    // Every hidden id must name an existing group or control, so a renumbered control cannot drop
    // out of the hidden list unnoticed.
    for (int id : HIDDEN_CONTROL_IDS) {
        EXPECT_TRUE(ids.count(id)) << id;
    }
}

// The bindings and the form must agree: a radio of a group sits in one box, a slider's
// read-out beside it.
TEST(PanelTables, BindingsMatchTheForm)
{
    std::set<int> radios;
    for (const RadioGroupDef& group : g_radioGroups) {
        // The first button's box is the reference for the whole group; front() requires that no
        // group is empty.
        const PanelControlDef* first = Control(group.buttons.front().id);
        ASSERT_NE(first, nullptr) << group.name;
        std::set<int> values;
        for (const RadioButtonDef& b : group.buttons) {
            const PanelControlDef* c = Control(b.id);
            ASSERT_NE(c, nullptr) << b.id;
            EXPECT_TRUE(c->kind == ControlKind::Radio || c->kind == ControlKind::PushRadio) << b.id;
            EXPECT_EQ(c->group, first->group) << b.id;
            EXPECT_TRUE(values.insert(b.value).second) << b.id;
            EXPECT_TRUE(radios.insert(b.id).second) << b.id;
            // FindRadio must hand back the address of this very table entry, so lookups and tables
            // cannot drift apart.
            EXPECT_EQ(FindRadio(b.id).button, &b);
        }
    }
    for (const PanelControlDef& c : g_panelControls) {
        const bool isRadio = c.kind == ControlKind::Radio || c.kind == ControlKind::PushRadio;
        // The reverse check: a radio control without a binding, or a binding on a non-radio
        // control, fails here.
        EXPECT_EQ(isRadio, radios.count(c.id) == 1) << c.id << " is a radio without binding";
    }
    for (const SliderDef& s : g_sliders) {
        const PanelControlDef* slider = Control(s.sliderId);
        const PanelControlDef* readout = Control(s.readoutId);
        ASSERT_NE(slider, nullptr) << s.sliderId;
        ASSERT_NE(readout, nullptr) << s.readoutId;
        EXPECT_EQ(slider->kind, s.vertical ? ControlKind::VSlider : ControlKind::HSlider);
        EXPECT_EQ(readout->kind, ControlKind::Readout) << s.readoutId;
        EXPECT_EQ(readout->group, slider->group) << s.sliderId;
        EXPECT_EQ(FindSlider(s.sliderId), &s);
    }
    // An id outside every binding yields a null group or slider, not some default entry.
    EXPECT_EQ(FindRadio(1069).group, nullptr);  // trigger mode 3 has no button
    EXPECT_EQ(FindRadio(ID_WB_ADJUST).group, nullptr);
    EXPECT_EQ(FindSlider(1047), nullptr);
}

TEST(PanelTables, ValuesWithoutTheObviousNumbering)
{
    // These values are stored in the bindings and do not follow from a button's place in its
    // group.
    EXPECT_EQ(FindRadio(1014).button->value, 255);  // VARIABLE
    EXPECT_EQ(FindRadio(1070).button->value, 4);    // VD CONT
    EXPECT_EQ(FindRadio(1078).button->value, 2);    // BALANCE ADJUST AUTO
    EXPECT_EQ(FindRadio(1154).group->param, 2);     // 12pinOUT VD
    EXPECT_EQ(FindRadio(1182).group->param, 10);    // HD/LVAL, a group of its own
}

TEST(PanelTables, SliderRangesComeFromTheParameters)
{
    const std::map<int, SliderRange> special = {
        {1112, {1, 2050}}, {1113, {1, 2050}}, {1046, {0, 1536}}, {1062, {0, 32}},
        {1064, {0, 159}},  {1024, {0, 336}},  {1073, {0, 64}},
    };
    for (const SliderDef& s : g_sliders) {
        const auto it = special.find(s.sliderId);
        // A slider missing from the map expects 0 to 255; a listed one expects its stated range.
        const SliderRange expected = it == special.end() ? SliderRange{0, 255} : it->second;
        const SliderRange range = RangeOfParam(s.param);
        EXPECT_EQ(range.minimum, expected.minimum) << s.sliderId;
        EXPECT_EQ(range.maximum, expected.maximum) << s.sliderId;
    }
}

TEST(PanelTables, GroupsSitOnTheForm)
{
    for (const PanelGroupDef& g : g_panelGroups) {
        // A child group is measured by its parent's rectangle, indexed by parent; top-level groups
        // use their own.
        const DluRect r = g.parent == GRP_NONE ? g.rect : g_panelGroups[g.parent].rect;
        EXPECT_GT(r.width, 0) << g.caption;
        EXPECT_LE(r.x + r.width, FORM_SIZE.width) << g.caption;
        EXPECT_LE(r.y + r.height, FORM_SIZE.height) << g.caption;
    }
    // In the table the ampersand is doubled, which Qt shows as a single literal ampersand rather
    // than a mnemonic.
    EXPECT_STREQ(Control(1060)->caption, "AGC&&AES");
    EXPECT_STREQ(g_panelGroups[GRP_ALC].caption, "ALC");
    EXPECT_EQ(g_panelGroups[GRP_ALC].id, 1153);
}

}  // namespace
