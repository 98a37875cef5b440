/*
 * Places the panel's group boxes and controls in dialog units measured from the form's top left
 * corner. PanelGroupRect takes a top-level box's rectangle from g_panelGroups. It builds a
 * sub-group's rectangle by adding the sub-group's entry in kSubGroups to its parent's rectangle.
 * PanelControlRect finds a control in kControls by id, or by caption for labels without an id, and
 * adds the rectangle of the control's top-level group, skipping any sub-group in between. Anything
 * not found in these tables comes back as an empty rectangle.
 */
#include "panel/PanelLayout.h"

#include <cstring>
#include <iterator>

namespace {

// The ALC box holds two rows of radios and three level rows; it ends level with SHUTTER SPEED.
constexpr DluRect kAlcRect = {119, 231, 100, 120};

// Gives a sub-group its place, since the group table leaves every sub-group's rectangle at zero.
struct SubGroupPlace {
    PanelGroupIndex group;
    DluRect rect;  // from the top left corner of the parent group
};

// clang-format off
constexpr SubGroupPlace kSubGroups[] = {
    {GRP_TRIGGER_MODE,         {6, 11, 96, 45}},
    {GRP_TRIGGER_POLARITY,     {6, 59, 46, 50}},
    {GRP_TRIGGER_SOURCE,       {56, 59, 46, 50}},
    {GRP_CAMERA_LINK_SYNC,     {6, 11, 96, 45}},
    {GRP_CAMERA_LINK_DATA_BIT, {6, 59, 96, 31}},
    {GRP_MASKING_SATURATION,   {6, 25, 155, 94}},
    {GRP_MASKING_HUE,          {6, 122, 155, 94}},
};
// clang-format on

struct ControlPlace {
    // 0 for a label that has no control id; only then does the caption below decide the match.
    int id;
    const char* caption;  // tells apart the labels without id
    DluRect rect;         // from the top left corner of the control's top-level group
};

// Rows of a radio button 12 units high, a push button 13, a read-out 11, a label 9 and a
// slider 12 or 13: every text has its font's full height and the style's margins.
// clang-format off
constexpr ControlPlace kControls[] = {
    // TRIGGER
    {1066, nullptr, {12, 22, 41, 13}},
    {1067, nullptr, {55, 22, 41, 13}},
    {1068, nullptr, {12, 38, 41, 13}},
    {1070, nullptr, {55, 38, 41, 13}},
    {1115, nullptr, {12, 70, 34, 13}},
    {1116, nullptr, {12, 88, 34, 13}},
    {1119, nullptr, {62, 70, 34, 13}},
    {1120, nullptr, {62, 88, 34, 13}},
    // GAMMA
    {1019, nullptr, {8, 10, 34, 12}},
    {1020, nullptr, {46, 10, 30, 12}},
    {1124, nullptr, {8, 26, 40, 9}},
    {1042, nullptr, {58, 25, 34, 11}},
    {1043, nullptr, {4, 38, 91, 13}},
    // SHARPNESS
    {1055, nullptr, {8, 10, 34, 12}},
    {1056, nullptr, {46, 10, 30, 12}},
    {1111, nullptr, {8, 26, 40, 9}},
    {1040, nullptr, {58, 25, 34, 11}},
    {1041, nullptr, {4, 38, 91, 13}},
    // WHITE BALANCE
    {1186, nullptr, {8, 10, 40, 12}},
    {1187, nullptr, {8, 22, 40, 12}},
    {1188, nullptr, {8, 34, 44, 12}},
    {1123, nullptr, {50, 17, 33, 14}},
    {1104, nullptr, {8, 52, 36, 9}},
    {1037, nullptr, {48, 51, 34, 11}},
    {1036, nullptr, {4, 63, 79, 13}},
    {1106, nullptr, {8, 81, 36, 9}},
    {1039, nullptr, {48, 80, 34, 11}},
    {1038, nullptr, {4, 92, 79, 13}},
    // PAINT BLACK
    {1023, nullptr, {7, 10, 32, 12}},
    {1054, nullptr, {41, 10, 30, 12}},
    {1126, nullptr, {6, 27, 30, 9}},
    {1049, nullptr, {40, 26, 31, 11}},
    {1048, nullptr, {4, 38, 67, 13}},
    {1128, nullptr, {6, 54, 30, 9}},
    {1051, nullptr, {40, 53, 31, 11}},
    {1050, nullptr, {4, 65, 67, 13}},
    {1129, nullptr, {6, 81, 30, 9}},
    {1053, nullptr, {40, 80, 31, 11}},
    {1052, nullptr, {4, 92, 67, 13}},
    // PARTIAL SCAN: OFF/ON and the timing on the left, START and WIDTH standing on the right
    {1015, nullptr, {8, 10, 30, 12}},
    {1016, nullptr, {40, 10, 26, 12}},
    {0, "Sync",     {8, 29, 28, 9}},
    {1061, nullptr, {36, 28, 28, 11}},
    {0, "Bporch",   {8, 43, 28, 9}},
    {1032, nullptr, {36, 42, 28, 11}},
    {0, "Active",   {8, 57, 28, 9}},
    {1033, nullptr, {36, 56, 28, 11}},
    {0, "Fporch",   {8, 71, 28, 9}},
    {1034, nullptr, {36, 70, 28, 11}},
    {0, "Total",    {8, 85, 28, 9}},
    {1035, nullptr, {36, 84, 28, 11}},
    {1117, nullptr, {70, 11, 28, 9}},
    {1030, nullptr, {70, 21, 28, 11}},
    {1112, nullptr, {77, 35, 14, 74}},
    {1118, nullptr, {100, 11, 28, 9}},
    {1031, nullptr, {100, 21, 28, 11}},
    {1113, nullptr, {107, 35, 14, 74}},
    // CAMERA LINK
    {1179, nullptr, {12, 22, 41, 13}},
    {1180, nullptr, {55, 22, 41, 13}},
    {1181, nullptr, {12, 38, 41, 13}},
    {1182, nullptr, {55, 38, 41, 13}},
    {1176, nullptr, {10, 70, 28, 13}},
    {1177, nullptr, {40, 70, 28, 13}},
    {1178, nullptr, {70, 70, 28, 13}},
    // SHUTTER SPEED: two columns of five
    {1005, nullptr, {8, 10, 40, 12}},
    {1006, nullptr, {8, 22, 40, 12}},
    {1007, nullptr, {8, 34, 40, 12}},
    {1008, nullptr, {8, 46, 40, 12}},
    {1009, nullptr, {8, 58, 40, 12}},
    {1010, nullptr, {52, 10, 50, 12}},
    {1011, nullptr, {52, 22, 50, 12}},
    {1012, nullptr, {52, 34, 50, 12}},
    {1013, nullptr, {52, 46, 50, 12}},
    {1014, nullptr, {52, 58, 50, 12}},
    {1107, nullptr, {8, 74, 60, 9}},
    {1047, nullptr, {36, 85, 66, 11}},
    {1046, nullptr, {4, 100, 99, 13}},
    // KNEE
    {1184, nullptr, {8, 10, 34, 12}},
    {1185, nullptr, {46, 10, 30, 12}},
    {1195, nullptr, {8, 27, 46, 9}},
    {1063, nullptr, {58, 26, 34, 11}},
    {1062, nullptr, {4, 39, 91, 13}},
    {1196, nullptr, {8, 58, 46, 9}},
    {1065, nullptr, {58, 57, 34, 11}},
    {1064, nullptr, {4, 70, 91, 13}},
    // ALC
    {1057, nullptr, {8, 10, 38, 12}},
    {1058, nullptr, {48, 10, 48, 12}},
    {1059, nullptr, {8, 22, 38, 12}},
    {1060, nullptr, {48, 22, 48, 12}},
    {1125, nullptr, {6, 39, 46, 9}},
    {1044, nullptr, {62, 38, 34, 11}},
    {1045, nullptr, {4, 50, 92, 13}},
    {1134, nullptr, {6, 66, 44, 9}},
    {1025, nullptr, {52, 65, 44, 11}},
    {1024, nullptr, {4, 77, 92, 13}},
    {1105, nullptr, {6, 93, 46, 9}},
    {1029, nullptr, {62, 92, 34, 11}},
    {1028, nullptr, {4, 104, 92, 13}},
    // MASKING: OFF/ON, then six rows (label, read-out, slider) in each of the two boxes
    {1021, nullptr, {8, 10, 32, 12}},
    {1022, nullptr, {44, 10, 30, 12}},
    {1135, nullptr, {14, 37, 14, 9}},  {1130, nullptr, {30, 36, 26, 11}},  {1127, nullptr, {58, 35, 98, 13}},
    {1136, nullptr, {14, 50, 14, 9}},  {1133, nullptr, {30, 49, 26, 11}},  {1132, nullptr, {58, 48, 98, 13}},
    {1137, nullptr, {14, 63, 14, 9}},  {1144, nullptr, {30, 62, 26, 11}},  {1143, nullptr, {58, 61, 98, 13}},
    {1138, nullptr, {14, 76, 14, 9}},  {1147, nullptr, {30, 75, 26, 11}},  {1146, nullptr, {58, 74, 98, 13}},
    {1139, nullptr, {14, 89, 14, 9}},  {1150, nullptr, {30, 88, 26, 11}},  {1149, nullptr, {58, 87, 98, 13}},
    {1140, nullptr, {14, 102, 14, 9}}, {1162, nullptr, {30, 101, 26, 11}}, {1156, nullptr, {58, 100, 98, 13}},
    {1141, nullptr, {14, 134, 14, 9}}, {1165, nullptr, {30, 133, 26, 11}}, {1164, nullptr, {58, 132, 98, 13}},
    {1142, nullptr, {14, 147, 14, 9}}, {1168, nullptr, {30, 146, 26, 11}}, {1167, nullptr, {58, 145, 98, 13}},
    {1145, nullptr, {14, 160, 14, 9}}, {1171, nullptr, {30, 159, 26, 11}}, {1170, nullptr, {58, 158, 98, 13}},
    {1148, nullptr, {14, 173, 14, 9}}, {1192, nullptr, {30, 172, 26, 11}}, {1189, nullptr, {58, 171, 98, 13}},
    {1151, nullptr, {14, 186, 14, 9}}, {1193, nullptr, {30, 185, 26, 11}}, {1190, nullptr, {58, 184, 98, 13}},
    {1152, nullptr, {14, 199, 14, 9}}, {1194, nullptr, {30, 198, 26, 11}}, {1191, nullptr, {58, 197, 98, 13}},
    // 12pinOUT
    {1122, nullptr, {5, 10, 34, 13}},
    {1131, nullptr, {5, 25, 34, 13}},
    {1154, nullptr, {5, 40, 34, 13}},
    // TEST PATTERN
    {1206, nullptr, {5, 10, 30, 13}},
    {1207, nullptr, {37, 10, 30, 13}},
    {1208, nullptr, {5, 26, 30, 13}},
    {1209, nullptr, {37, 26, 30, 13}},
    // BALANCE ADJUST: the mode buttons, then each level as a label and read-out over a slider
    {1017, nullptr, {6, 11, 38, 12}},
    {1027, nullptr, {46, 11, 38, 12}},
    {1078, nullptr, {86, 11, 39, 12}},
    {1161, nullptr, {6, 25, 50, 10}},
    {1072, nullptr, {80, 25, 46, 10}},
    {1073, nullptr, {4, 35, 123, 10}},
    {1163, nullptr, {6, 46, 50, 10}},
    {1076, nullptr, {80, 46, 46, 10}},
    {1077, nullptr, {4, 56, 123, 10}},
    // WHITE SPOT CORRECT
    {1083, nullptr, {6, 10, 32, 12}},
    {1084, nullptr, {6, 23, 32, 12}},
    {1169, nullptr, {40, 15, 40, 14}},
    // FACTORY
    {1157, nullptr, {5, 11, 34, 15}},
};
// clang-format on

DluRect Offset(const DluRect& r, const DluRect& origin)
{
    // Keeps the size and moves the corner by the origin's corner; the origin's own size plays no
    // part. POLARITY at {6, 59, 46, 50} inside TRIGGER at {7, 7, ...} becomes {13, 66, 46, 50}.
    return {origin.x + r.x, origin.y + r.y, r.width, r.height};
}

// Climbs parent links to the group that has no parent. In the group table every sub-group's parent
// is itself top-level, so the loop runs at most once there; GRP_NONE comes back unchanged.
PanelGroupIndex TopLevel(PanelGroupIndex group)
{
    // Testing GRP_NONE first keeps it from being used as an index into g_panelGroups.
    while (group != GRP_NONE && g_panelGroups[group].parent != GRP_NONE) {
        group = g_panelGroups[group].parent;
    }
    return group;
}

}  // namespace

// A top-level group's rectangle is read from the table, except for ALC. A sub-group's rectangle is
// found in kSubGroups and offset by its parent's rectangle through a recursive call. An index
// outside the table, or a sub-group with no kSubGroups entry, gives an empty rectangle.
DluRect PanelGroupRect(PanelGroupIndex group)
{
    if (group < 0 || group >= PANEL_GROUP_COUNT) {
        return {};
    }
    const PanelGroupDef& def = g_panelGroups[group];
    if (def.parent == GRP_NONE) {
        // kAlcRect keeps the table's corner and width but is 120 high instead of 66: 231 + 120 =
        // 351, the bottom of SHUTTER SPEED at 230 + 121.
        return group == GRP_ALC ? kAlcRect : def.rect;
    }
    for (const SubGroupPlace& place : kSubGroups) {
        if (place.group == group) {
            // Each parent in the table is top-level, so this recursion goes one level deep: HUE at
            // {6, 122} inside MASKING at {223, 127} lands at {229, 249}.
            return Offset(place.rect, PanelGroupRect(def.parent));
        }
    }
    return {};
}

// Rectangles in kControls are relative to the top-level group even for controls in a sub-group, so
// a control is offset by TopLevel of its group. POSI at {12, 70} in TRIGGER at {7, 7} lands at
// {19, 77}, which is 6 and 11 units inside POLARITY at {13, 66}.
DluRect PanelControlRect(const PanelControlDef& control)
{
    if (control.group == GRP_NONE) {
        return control.rect;  // placed by the panel itself
    }
    for (const ControlPlace& place : kControls) {
        // A control with an id matches only by id. One with id 0 matches only an entry with id 0
        // whose caption equals its own, so captions such as "OFF", shared by many buttons, never
        // collide with labels. The null test keeps strcmp from seeing the entries that carry no
        // caption.
        const bool same = control.id != 0 ? place.id == control.id
                                          : place.id == 0 && place.caption != nullptr &&
                                                std::strcmp(place.caption, control.caption) == 0;
        if (same) {
            // The first match wins; a later duplicate of the same id or caption is never reached.
            return Offset(place.rect, PanelGroupRect(TopLevel(control.group)));
        }
    }
    // A control missing from kControls gets an empty rectangle.
    return {};
}
