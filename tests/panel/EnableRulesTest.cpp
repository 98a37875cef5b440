/*
 * Tests ApplyEnableRules on a FakeControls panel: buttons are selected as radio clicks, the rules
 * run, and the test checks which controls are enabled. The second argument is the clicked
 * control's id, or 0 for a full redraw, and the two can differ: a click on 1067 or 1068 locks the
 * ALC box, and for 1068 the shutter too, while a full redraw lets the ALC selection decide. The
 * lists at the top hold the controls that each rule greys or enables together.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "FakePanel.h"
#include "panel/EnableRules.h"

namespace {

const std::vector<int> kPolarityAndSource = {1109, 1115, 1116, 1110, 1119, 1120};
const std::vector<int> kShutterAll = {1005, 1006, 1007, 1008, 1009, 1010, 1011,
                                      1012, 1013, 1014, 1046, 1047, 1107, 1108};
const std::vector<int> kShutterRadios = {1005, 1006, 1007, 1008, 1009, 1010,
                                         1011, 1012, 1013, 1014, 1108};
const std::vector<int> kVariable = {1046, 1047, 1107};
const std::vector<int> kAlcBox = {1153, 1057, 1058, 1059, 1060};
const std::vector<int> kVideoLevel = {1045, 1044, 1125};
const std::vector<int> kGainLevel = {1024, 1025, 1134};

// A panel with one button checked in each of the named groups, all rules applied.
class EnableRules : public ::testing::Test {
protected:
    // Each test starts with one checked button in each of three groups: 1066, ALC OFF (1057) and
    // shutter 1005.
    void SetUp() override { Configure({1066, 1057, 1005}); }

    // Selections add to what the panel already holds, and the rules then run once as a full
    // redraw.
    void Configure(std::initializer_list<int> selected)
    {
        for (int id : selected) {
            panel.Select(id);
        }
        ApplyEnableRules(panel, 0);
    }

    // A click that changed the value.
    void Click(int id)
    {
        panel.Select(id);
        // Passing the id tells the rules which control changed, which the trigger lock depends on.
        ApplyEnableRules(panel, id);
    }

    void ExpectEnabled(const std::vector<int>& ids, bool on)
    {
        for (int id : ids) {
            EXPECT_EQ(panel.IsEnabled(id), on) << id;
        }
    }

    FakeControls panel;
};

TEST_F(EnableRules, OneShotTriggerLocksShutterAndAlcUntilTriggerOff)
{
    Configure({1014, 1058});  // VARIABLE shutter, AGC
    Click(1068);
    ExpectEnabled(kShutterAll, false);
    ExpectEnabled(kAlcBox, false);
    ExpectEnabled(kVideoLevel, false);
    ExpectEnabled(kGainLevel, false);  // left as AGC had it
    ExpectEnabled(kPolarityAndSource, true);

    // Clicking 1066 ends the lock: the ALC box, shutter and video level open again, while polarity
    // and source are greyed.
    Click(1066);
    ExpectEnabled(kPolarityAndSource, false);
    ExpectEnabled(kAlcBox, true);
    ExpectEnabled(kShutterAll, true);
    ExpectEnabled(kVideoLevel, true);
    ExpectEnabled(kGainLevel, false);
}

TEST_F(EnableRules, FixedTriggerLocksAlcButLeavesTheShutter)
{
    Configure({1059});  // AES would grey the shutter
    Click(1067);
    ExpectEnabled(kAlcBox, false);
    ExpectEnabled(kVideoLevel, false);
    // Under 1067 the shutter radios stay enabled though AES is selected, and the variable controls
    // follow whether 1014 is checked.
    ExpectEnabled(kShutterRadios, true);
    ExpectEnabled(kVariable, false);
    Click(1014);
    ExpectEnabled(kVariable, true);
}

// A full redraw (after reading the camera or opening a file) lets the ALC rules decide last:
// the lock a 1TRIG click gave is lifted, and the shutter follows the ALC selection.
TEST_F(EnableRules, RefreshLiftsTheTriggerLock)
{
    Configure({1014, 1057});
    Click(1068);
    ExpectEnabled(kAlcBox, false);
    ExpectEnabled(kShutterAll, false);
    ApplyEnableRules(panel, 0);
    ExpectEnabled(kAlcBox, true);
    ExpectEnabled(kShutterAll, true);
    // Video level stays greyed because ALC is OFF.
    ExpectEnabled(kVideoLevel, false);

    Configure({1059});  // AES: the shutter stays greyed by the ALC rules
    ExpectEnabled(kAlcBox, true);
    ExpectEnabled(kShutterAll, false);
}

TEST_F(EnableRules, AlcSelectionDecidesGainVideoLevelAndShutter)
{
    struct Case {
        int alc;
        bool gain;
        bool video;
        bool shutter;
    };
    const Case cases[] = {
        {1057, true, false, true},   // OFF
        {1058, false, true, true},   // AGC
        {1059, true, true, false},   // AES
        {1060, false, true, false},  // AGC&AES
    };
    // The ALC table must hold under both 1066 and 1070.
    for (int trigger : {1066, 1070}) {
        Configure({trigger, 1014});
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "trigger " << trigger << " alc " << c.alc);
            Click(c.alc);
            ExpectEnabled(kAlcBox, true);
            ExpectEnabled(kGainLevel, c.gain);
            ExpectEnabled(kVideoLevel, c.video);
            ExpectEnabled(kShutterAll, c.shutter);
        }
    }
}

TEST_F(EnableRules, TriggerModeWithoutButtonActsAsVdCont)
{
    Configure({1067, 1059});
    panel.checked[1067] = false;  // cached mode 3: no MODE button checked
    ApplyEnableRules(panel, 0);
    ExpectEnabled(kPolarityAndSource, true);
    ExpectEnabled(kAlcBox, true);
    ExpectEnabled(kShutterAll, false);  // by AES
}

TEST_F(EnableRules, WhiteBalanceManualGainsAndAwcAdjust)
{
    const std::vector<int> gains = {1036, 1037, 1104, 1038, 1039, 1106};
    Configure({1188});
    ExpectEnabled(gains, true);
    // 1123 is enabled only while 1187 is checked.
    ExpectEnabled({1123}, false);
    Click(1187);
    ExpectEnabled(gains, false);
    ExpectEnabled({1123}, true);
    panel.checked[1187] = false;  // mode 3 while the camera balances: no button checked
    ApplyEnableRules(panel, 0);
    ExpectEnabled(gains, false);
    ExpectEnabled({1123}, false);
}

TEST_F(EnableRules, MaskingOffGreysRowsButNotItsButtons)
{
    const std::vector<int> rows = {
        1127, 1132, 1143, 1146, 1149, 1156, 1164, 1167, 1170, 1189, 1190, 1191,  // sliders
        1130, 1133, 1144, 1147, 1150, 1162, 1165, 1168, 1171, 1192, 1193, 1194,  // read-outs
        1135, 1136, 1137, 1138, 1139, 1140, 1141, 1142, 1145, 1148, 1151, 1152,  // labels
    };
    Configure({1022});
    ExpectEnabled(rows, true);
    Click(1021);
    ExpectEnabled(rows, false);
    // The two masking buttons stay enabled, so masking can be turned on again.
    ExpectEnabled({1021, 1022}, true);
}

TEST_F(EnableRules, BalanceAdjustOnlyManualOpensRightChannel)
{
    const std::vector<int> right = {1073, 1072, 1161, 1077, 1076, 1163};
    // Only 1027 enables the right-channel controls; clicking 1017 or 1078 greys them.
    for (auto [button, on] : {std::pair{1027, true}, {1017, false}, {1078, false}}) {
        Click(button);
        SCOPED_TRACE(button);
        ExpectEnabled(right, on);
    }
}

TEST_F(EnableRules, LevelsFollowTheirOnButtons)
{
    struct Case {
        int on;
        int off;
        std::vector<int> controls;
    };
    const Case cases[] = {
        {1020, 1019, {1043, 1042, 1124}},
        {1056, 1055, {1041, 1040, 1111}},
        {1185, 1184, {1062, 1063, 1195, 1064, 1065, 1196}},
        {1054, 1023, {1048, 1049, 1126, 1050, 1051, 1128, 1052, 1053, 1129}},
        {1016, 1015, {1112, 1030, 1117, 1113, 1031, 1118}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.on);
        // Each case clicks its on button and then its off button, so its controls end greyed
        // before the next case.
        Click(c.on);
        ExpectEnabled(c.controls, true);
        Click(c.off);
        ExpectEnabled(c.controls, false);
    }
}

// Outside the trigger lock, whatever path led to a set of selections, the panel greys the same
// controls: a click gives what a full re-apply gives, slider updates change nothing, and the
// output format controls and BRIGHTNESS are never greyed.
TEST(EnableRulesPaths, ClicksAgreeWithAFullReapply)
{
    const std::vector<int> neverGreyed = {1028, 1029, 1105, 1179, 1180, 1181, 1182, 1176, 1177,
                                          1178, 1122, 1131, 1154, 1206, 1207, 1208, 1209};
    std::vector<int> clickable = {1066, 1067, 1068, 1070, 1057, 1058, 1059, 1060,
                                  1005, 1014, 1019, 1020, 1186, 1187, 1188};
    // 0 stands for a panel with no trigger button checked.
    for (int trigger : {1066, 1067, 1068, 1070, 0}) {
        for (int alc : {1057, 1058, 1059, 1060}) {
            for (int shutter : {1005, 1014}) {
                FakeControls before;
                for (int id : {trigger, alc, shutter}) {
                    if (id != 0) {
                        before.Select(id);
                    }
                }
                ApplyEnableRules(before, 0);
                for (int id : clickable) {
                    // A disabled button cannot be clicked and a checked one changes no value, so
                    // both are skipped.
                    if (!before.IsEnabled(id) || before.IsChecked(id)) {
                        continue;
                    }
                    SCOPED_TRACE(testing::Message()
                                 << trigger << " " << alc << " " << shutter << " click " << id);
                    FakeControls clicked = before;
                    clicked.Select(id);
                    ApplyEnableRules(clicked, id);

                    FakeControls fresh;
                    // A panel with the same checks but every control still enabled, redrawn in
                    // full.
                    fresh.checked = clicked.checked;
                    ApplyEnableRules(fresh, 0);
                    // Under 1067 or 1068 a click can grey more than a redraw, so only unlocked
                    // states are compared.
                    const bool locked = clicked.IsChecked(1067) || clicked.IsChecked(1068);
                    if (!locked) {
                        EXPECT_EQ(clicked.enabled, fresh.enabled);
                    }
                    const auto afterClick = clicked.enabled;
                    for (const SliderDef& s : g_sliders) {
                        // Running the rules with each slider id must leave the enabled states as
                        // the click left them.
                        ApplyEnableRules(clicked, s.sliderId);
                    }
                    EXPECT_EQ(clicked.enabled, afterClick);
                    for (int never : neverGreyed) {
                        EXPECT_TRUE(fresh.IsEnabled(never)) << never;
                    }
                }
            }
        }
    }
}

}  // namespace
