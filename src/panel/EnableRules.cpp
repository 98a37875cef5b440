#include "panel/EnableRules.h"

#include <initializer_list>

#include "panel/PanelControls.h"

namespace {

void EnableAll(CPanelControls& c, std::initializer_list<int> ids, bool enabled)
{
    for (int id : ids) {
        c.Enable(id, enabled);
    }
}

void EnableRange(CPanelControls& c, int first, int last, bool enabled)
{
    for (int id = first; id <= last; ++id) {
        c.Enable(id, enabled);
    }
}

void EnableShutter(CPanelControls& c, bool enabled)
{
    EnableRange(c, 1005, 1014, enabled);
    EnableAll(c, {1046, 1047, 1107}, enabled && c.IsChecked(1014));
    c.Enable(1108, enabled);
}

void TriggerGroup(CPanelControls& c)
{
    const bool off = c.IsChecked(1066);
    EnableAll(c, {1109, 1115, 1116, 1110, 1119, 1120}, !off);
    if (!off && (c.IsChecked(1067) || c.IsChecked(1068))) {
        ApplyTriggerLockRules(c);
    } else {
        ApplyAlcRules(c);  // OFF, VD CONT, or a mode without a button
    }
}

void ShutterGroup(CPanelControls& c)
{
    EnableAll(c, {1046, 1047, 1107}, c.IsChecked(1014));
}

void PartialScanGroup(CPanelControls& c)
{
    EnableAll(c, {1112, 1030, 1117, 1113, 1031, 1118}, c.IsChecked(1016));
}

void KneeGroup(CPanelControls& c)
{
    EnableAll(c, {1062, 1063, 1195, 1064, 1065, 1196}, c.IsChecked(1185));
}

// Re-applying every group lets the ALC rules decide last, also in FIXED and 1TRIG: the lock a
// trigger click gives is lifted by the next full redraw, as operators know the panel to do.
void AlcGroup(CPanelControls& c)
{
    ApplyAlcRules(c);
}

void GammaGroup(CPanelControls& c)
{
    EnableAll(c, {1043, 1042, 1124}, c.IsChecked(1020));
}

void SharpnessGroup(CPanelControls& c)
{
    EnableAll(c, {1041, 1040, 1111}, c.IsChecked(1056));
}

void MaskingGroup(CPanelControls& c)
{
    const bool on = c.IsChecked(1022);
    // Sliders, read-outs and row labels; the MASKING radios themselves stay usable.
    EnableAll(c, {1127, 1132, 1143, 1146, 1149, 1156, 1164, 1167, 1170, 1189, 1190, 1191}, on);
    EnableAll(c, {1130, 1133, 1144, 1147, 1150, 1162, 1165, 1168, 1171, 1192, 1193, 1194}, on);
    EnableRange(c, 1135, 1142, on);
    EnableAll(c, {1145, 1148, 1151, 1152}, on);
}

void PaintGroup(CPanelControls& c)
{
    EnableAll(c, {1048, 1049, 1126, 1050, 1051, 1128, 1052, 1053, 1129}, c.IsChecked(1054));
}

void WhiteBalanceGroup(CPanelControls& c)
{
    EnableAll(c, {1036, 1037, 1104, 1038, 1039, 1106}, c.IsChecked(1188));
    c.Enable(1123, c.IsChecked(1187));
}

void BalanceAdjustGroup(CPanelControls& c)
{
    EnableAll(c, {1073, 1072, 1161, 1077, 1076, 1163}, c.IsChecked(1027));
}

struct RuleGroup {
    int first;  // trigger range, inclusive
    int last;
    void (*apply)(CPanelControls&);
};

// In the order they run when everything is re-applied.
// clang-format off
constexpr RuleGroup kRuleGroups[] = {
    {1066, 1070, TriggerGroup},
    {1005, 1014, ShutterGroup},
    {1015, 1016, PartialScanGroup},
    {1184, 1185, KneeGroup},
    {1057, 1060, AlcGroup},
    {1019, 1020, GammaGroup},
    {1055, 1056, SharpnessGroup},
    {1021, 1022, MaskingGroup},
    {1023, 1054, PaintGroup},           // also holds most slider ids: changes nothing for them
    {1186, 1188, WhiteBalanceGroup},
    {1017, 1078, BalanceAdjustGroup},   // likewise
};
// clang-format on

}  // namespace

void ApplyEnableRules(CPanelControls& controls, int id)
{
    for (const RuleGroup& group : kRuleGroups) {
        if (id == 0 || (id >= group.first && id <= group.last)) {
            group.apply(controls);
        }
    }
}

void ApplyTriggerLockRules(CPanelControls& c)
{
    c.Enable(1153, false);
    EnableRange(c, 1057, 1060, false);
    EnableAll(c, {1045, 1044, 1125}, false);
    // GAINLEVEL and BRIGHTNESS stay as they are.
    EnableShutter(c, !c.IsChecked(1068));
}

void ApplyAlcRules(CPanelControls& c)
{
    c.Enable(1153, true);
    EnableRange(c, 1057, 1060, true);
    const bool agc = c.IsChecked(1058) || c.IsChecked(1060);  // AGC, AGC&AES
    const bool aes = c.IsChecked(1059) || c.IsChecked(1060);  // AES, AGC&AES
    EnableAll(c, {1024, 1025, 1134}, !agc);
    EnableAll(c, {1045, 1044, 1125}, !c.IsChecked(1057));
    EnableShutter(c, !aes);
}
