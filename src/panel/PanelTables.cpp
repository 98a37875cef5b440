/*
 * Holds the panel's fixed tables and the lookups over them. Radio groups pair each button id with
 * the parameter value it stands for, and sliders pair a slider id with its read-out and parameter.
 * Group and control rows give captions, kinds, styles and the group each control sits in. The
 * arrays stay private and are published as spans, which the logic walks to refresh the panel and
 * the layout indexes by PanelGroupIndex. FindRadio and FindSlider search the arrays linearly, and
 * RangeOfParam turns a parameter's limits from the parameter table into slider units.
 */
#include "panel/PanelTables.h"

#include <iterator>

#include "model/ParamTable.h"

namespace {

// clang-format off
// Trigger mode 3 has no button.
constexpr RadioButtonDef kTriggerMode[] = {{1066, 0}, {1067, 1}, {1068, 2}, {1070, 4}};
// Each pair is a control id and the parameter value it stands for. A click writes that value, and
// a refresh checks the button whose value equals the stored one, so a stored value with no pair
// leaves every button of the group unchecked.
constexpr RadioButtonDef kPolarity[] = {{1115, 0}, {1116, 1}};
constexpr RadioButtonDef kSource[] = {{1119, 0}, {1120, 1}};
// The ON buttons of GAMMA, SHARPNESS, PAINT BLACK, PARTIAL SCAN, KNEE and MASKING (1020, 1056,
// 1054, 1016, 1185, 1022) are the ones the enabling rules test to open their level sliders.
constexpr RadioButtonDef kGamma[] = {{1019, 0}, {1020, 1}};
constexpr RadioButtonDef kSharpness[] = {{1055, 0}, {1056, 1}};
// The ADJUST push button 1123 is not listed, so FindRadio does not know it and OnRadioClicked
// returns false for it; its write is made by ExecuteAutoWhiteBalance.
constexpr RadioButtonDef kWhiteBalance[] = {{1186, 0}, {1187, 1}, {1188, 2}};  // 3: ADJUST
constexpr RadioButtonDef kPaintBlack[] = {{1023, 0}, {1054, 1}};
constexpr RadioButtonDef kPartialScan[] = {{1015, 0}, {1016, 1}};
// VD/FVAL and HD/LVAL are separate parameters, so the four buttons in the SYNC box form two pairs,
// each with its own checked button.
constexpr RadioButtonDef kVdFval[] = {{1179, 0}, {1180, 1}};
constexpr RadioButtonDef kHdLval[] = {{1181, 0}, {1182, 1}};
constexpr RadioButtonDef kDataBit[] = {{1176, 0}, {1177, 1}, {1178, 2}};
// The VARIABLE button 1014 is the one whose check state lets the enabling rules open the Variable
// Value slider 1046, its read-out and its label.
constexpr RadioButtonDef kShutterSpeed[] = {
    {1005, 0}, {1006, 1}, {1007, 2}, {1008, 3}, {1009, 4},
    {1010, 5}, {1011, 6}, {1012, 7}, {1013, 8}, {1014, 255},  // VARIABLE is 255, not 9
};
constexpr RadioButtonDef kKnee[] = {{1184, 0}, {1185, 1}};
// The enabling rules read these ids: 1058 and 1060 grey GAINLEVEL, 1059 and 1060 grey the shutter,
// and 1057 greys VIDEOLEVEL.
constexpr RadioButtonDef kAlc[] = {{1057, 0}, {1058, 1}, {1059, 2}, {1060, 3}};
constexpr RadioButtonDef kMasking[] = {{1021, 0}, {1022, 1}};
constexpr RadioButtonDef k12pinOut[] = {{1122, 0}, {1131, 1}, {1154, 2}};
constexpr RadioButtonDef kTestPattern[] = {{1206, 0}, {1207, 1}, {1208, 2}, {1209, 3}};
// MANUAL (1027) is the button that enables the RIGHT GAIN and RIGHT BLACK sliders in the enabling
// rules.
constexpr RadioButtonDef kBalanceAdjust[] = {{1017, 0}, {1027, 1}, {1078, 2}};
constexpr RadioButtonDef kWhiteSpotCorrect[] = {{1083, 0}, {1084, 1}};

// Each row is a name, the parameter number passed to SendParam and GetParam, and the buttons.
// RefreshPanel sets the groups in this order, and FindRadio searches in this order and returns the
// first match, so a button id listed in two groups would always resolve to the earlier one. The
// two CAMERA LINK SYNC rows are separate parameters (9 and 10) although their buttons share one
// box.
constexpr RadioGroupDef kRadioGroups[] = {
    {"TRIGGER MODE",                0, kTriggerMode},
    {"POLARITY",                    6, kPolarity},
    {"SOURCE",                      1, kSource},
    {"GAMMA",                      17, kGamma},
    {"SHARPNESS",                  20, kSharpness},
    {"WHITE BALANCE",              22, kWhiteBalance},
    {"PAINT BLACK",                38, kPaintBlack},
    {"PARTIAL SCAN",               14, kPartialScan},
    {"CAMERA LINK SYNC (VD/FVAL)",  9, kVdFval},
    {"CAMERA LINK SYNC (HD/LVAL)", 10, kHdLval},
    {"DATA BIT",                    8, kDataBit},
    {"SHUTTER SPEED",               3, kShutterSpeed},
    {"KNEE",                       42, kKnee},
    {"ALC",                         4, kAlc},
    {"MASKING",                    25, kMasking},
    {"12pinOUT",                    2, k12pinOut},
    {"TEST PATTERN",               52, kTestPattern},
    {"BALANCE ADJUST",             46, kBalanceAdjust},
    {"WHITE SPOT CORRECT",         49, kWhiteSpotCorrect},
};

// Each row is the slider id, its read-out id, its parameter number and whether the slider stands
// upright. Only START and WIDTH are upright. They are the two sliders OnVScroll accepts, and it
// may shrink the other one so that together they stay within SCAN_START_PLUS_WIDTH_MAX.
// RefreshPanel shows the sliders in this order.
constexpr SliderDef kSliders[] = {
    // slider readout param vertical
    {1043, 1042, 18, false},  // GAMMA LEVEL
    {1041, 1040, 21, false},  // SHARPNESS LEVEL
    {1036, 1037, 23, false},  // R-GAIN
    {1038, 1039, 24, false},  // B-GAIN
    {1048, 1049, 39, false},  // PAINT RED
    {1050, 1051, 40, false},  // PAINT GREEN
    {1052, 1053, 41, false},  // PAINT BLUE
    {1112, 1030, 15, true},   // START
    {1113, 1031, 16, true},   // WIDTH
    {1046, 1047,  7, false},  // Variable Value
    {1062, 1063, 43, false},  // KNEE POINT
    {1064, 1065, 44, false},  // KNEE SLOPE
    {1045, 1044, 19, false},  // VIDEOLEVEL
    {1024, 1025,  5, false},  // GAINLEVEL
    {1028, 1029, 11, false},  // BRIGHTNESS
    {1127, 1130, 26, false},  // SATURATION R
    {1132, 1133, 28, false},  // SATURATION Cy
    {1143, 1144, 30, false},  // SATURATION G
    {1146, 1147, 32, false},  // SATURATION Mg
    {1149, 1150, 34, false},  // SATURATION B
    {1156, 1162, 36, false},  // SATURATION Ye
    {1164, 1165, 27, false},  // HUE R
    {1167, 1168, 29, false},  // HUE Cy
    {1170, 1171, 31, false},  // HUE G
    {1189, 1192, 33, false},  // HUE Mg
    {1190, 1193, 35, false},  // HUE B
    {1191, 1194, 37, false},  // HUE Ye
    {1073, 1072, 47, false},  // RIGHT GAIN
    {1077, 1076, 48, false},  // RIGHT BLACK
};

// Sub-group rows carry this zero rectangle: PanelGroupRect turns to kSubGroups before it would
// read a sub-group's own rectangle.
constexpr DluRect kInParent = {0, 0, 0, 0};

// Rows are indexed by PanelGroupIndex, named in the trailing comments, so their order follows that
// enumeration. Each row is a control id for the box (0 when none), a caption, a rectangle in
// dialog units from the form's top left corner and a parent group. Boxes with ids can be greyed by
// the enabling rules: 1108 with the shutter, 1109 and 1110 with trigger mode OFF, 1153 under a
// trigger lock.
constexpr PanelGroupDef kGroups[] = {
    // id    caption               rectangle            parent
    {0,    "TRIGGER",            {7, 7, 108, 115},    GRP_NONE},         // GRP_TRIGGER
    {0,    "MODE",               kInParent,           GRP_TRIGGER},      // GRP_TRIGGER_MODE
    {1109, "POLARITY",           kInParent,           GRP_TRIGGER},      // GRP_TRIGGER_POLARITY
    {1110, "SOURCE",             kInParent,           GRP_TRIGGER},      // GRP_TRIGGER_SOURCE
    {0,    "GAMMA",              {119, 7, 99, 55},    GRP_NONE},         // GRP_GAMMA
    {0,    "SHARPNESS",          {119, 67, 99, 55},   GRP_NONE},         // GRP_SHARPNESS
    {0,    "WHITE BALANCE",      {223, 7, 87, 114},   GRP_NONE},         // GRP_WHITE_BALANCE
    {0,    "PAINT BLACK",        {315, 7, 75, 114},   GRP_NONE},         // GRP_PAINT_BLACK
    {1114, "PARTIAL SCAN",       {397, 7, 131, 115},  GRP_NONE},         // GRP_PARTIAL_SCAN
    {0,    "CAMERA LINK",        {7, 127, 108, 92},   GRP_NONE},         // GRP_CAMERA_LINK
    {0,    "SYNC",               kInParent,           GRP_CAMERA_LINK},  // GRP_CAMERA_LINK_SYNC
    {0,    "DATA BIT",           kInParent,           GRP_CAMERA_LINK},  // GRP_CAMERA_LINK_DATA_BIT
    {1108, "SHUTTER SPEED",      {7, 230, 107, 121},  GRP_NONE},         // GRP_SHUTTER_SPEED
    {0,    "KNEE",               {119, 127, 99, 92},  GRP_NONE},         // GRP_KNEE
    {1153, "ALC",                {119, 231, 100, 66}, GRP_NONE},         // GRP_ALC
    {0,    "MASKING",            {223, 127, 167, 221}, GRP_NONE},        // GRP_MASKING
    {0,    "SATURATION",         kInParent,           GRP_MASKING},      // GRP_MASKING_SATURATION
    {0,    "HUE",                kInParent,           GRP_MASKING},      // GRP_MASKING_HUE
    {1121, "12pinOUT",           {398, 127, 44, 58},  GRP_NONE},         // GRP_12PIN_OUT
    {0,    "TEST PATTERN",       {448, 127, 72, 46},  GRP_NONE},         // GRP_TEST_PATTERN
    {1160, "BALANCE ADJUST",     {397, 192, 131, 69}, GRP_NONE},         // GRP_BALANCE_ADJUST
    {1166, "WHITE SPOT CORRECT", {398, 266, 85, 39},  GRP_NONE},         // GRP_WHITE_SPOT_CORRECT
    {1155, "FACTORY",            {399, 310, 44, 35},  GRP_NONE},         // GRP_FACTORY
};
// Catches a row added or removed without the enumeration changing, though not two rows swapped.
static_assert(std::size(kGroups) == PANEL_GROUP_COUNT);

using K = ControlKind;
// Style bits combined with | into one byte; read-outs are sunken, and some also carry PCS_RIGHT.
constexpr uint8_t kSunken = PCS_SUNKEN;
constexpr uint8_t kSunkenRight = PCS_SUNKEN | PCS_RIGHT;
constexpr uint8_t kMaskingReadout = PCS_CENTER;  // centred, not sunken
// Controls in a group carry this zero rectangle; PanelControlRect reads a control's own rectangle
// only when its group is GRP_NONE, as for CHECK at the end.
constexpr DluRect kInGroup = {0, 0, 0, 0};

// Each row is the control id, caption, kind, group, style bits and rectangle. Labels with id 0 are
// told apart by caption alone, and PanelLayout matches on those captions, which are unique here.
// Controls in a sub-group name the sub-group here, while PanelLayout places them from their
// top-level group. "AGC&&AES" doubles the ampersand because a single & in Qt button text marks a
// shortcut letter.
constexpr PanelControlDef kControls[] = {
    // TRIGGER
    {1066, "OFF",      K::PushRadio, GRP_TRIGGER_MODE, 0, kInGroup},
    {1067, "FIXED",    K::PushRadio, GRP_TRIGGER_MODE, 0, kInGroup},
    {1068, "1TRIG",    K::PushRadio, GRP_TRIGGER_MODE, 0, kInGroup},
    {1070, "VD CONT",  K::PushRadio, GRP_TRIGGER_MODE, 0, kInGroup},
    {1115, "POSI",     K::PushRadio, GRP_TRIGGER_POLARITY, 0, kInGroup},
    {1116, "NEGA",     K::PushRadio, GRP_TRIGGER_POLARITY, 0, kInGroup},
    {1119, "CC1",      K::PushRadio, GRP_TRIGGER_SOURCE, 0, kInGroup},
    {1120, "12pin",    K::PushRadio, GRP_TRIGGER_SOURCE, 0, kInGroup},
    // GAMMA
    {1019, "OFF",      K::Radio,   GRP_GAMMA, 0, kInGroup},
    {1020, "ON",       K::Radio,   GRP_GAMMA, 0, kInGroup},
    {1124, "LEVEL",    K::Label,   GRP_GAMMA, 0, kInGroup},
    {1042, "",         K::Readout, GRP_GAMMA, kSunken, kInGroup},
    {1043, "",         K::HSlider, GRP_GAMMA, 0, kInGroup},
    // SHARPNESS
    {1055, "OFF",      K::Radio,   GRP_SHARPNESS, 0, kInGroup},
    {1056, "ON",       K::Radio,   GRP_SHARPNESS, 0, kInGroup},
    {1111, "LEVEL",    K::Label,   GRP_SHARPNESS, 0, kInGroup},
    {1040, "",         K::Readout, GRP_SHARPNESS, kSunken, kInGroup},
    {1041, "",         K::HSlider, GRP_SHARPNESS, 0, kInGroup},
    // WHITE BALANCE
    {1186, "ATW",      K::Radio,      GRP_WHITE_BALANCE, 0, kInGroup},
    {1187, "AWC",      K::Radio,      GRP_WHITE_BALANCE, 0, kInGroup},
    {1188, "MANUAL",   K::Radio,      GRP_WHITE_BALANCE, 0, kInGroup},
    {1123, "ADJUST",   K::PushButton, GRP_WHITE_BALANCE, 0, kInGroup},
    {1104, "R-GAIN",   K::Label,      GRP_WHITE_BALANCE, 0, kInGroup},
    {1037, "",         K::Readout,    GRP_WHITE_BALANCE, kSunken, kInGroup},
    {1036, "",         K::HSlider,    GRP_WHITE_BALANCE, 0, kInGroup},
    {1106, "B-GAIN",   K::Label,      GRP_WHITE_BALANCE, 0, kInGroup},
    {1039, "",         K::Readout,    GRP_WHITE_BALANCE, kSunken, kInGroup},
    {1038, "",         K::HSlider,    GRP_WHITE_BALANCE, 0, kInGroup},
    // PAINT BLACK
    {1023, "OFF",      K::Radio,   GRP_PAINT_BLACK, 0, kInGroup},
    {1054, "ON",       K::Radio,   GRP_PAINT_BLACK, 0, kInGroup},
    {1126, "RED",      K::Label,   GRP_PAINT_BLACK, 0, kInGroup},
    {1049, "",         K::Readout, GRP_PAINT_BLACK, kSunken, kInGroup},
    {1048, "",         K::HSlider, GRP_PAINT_BLACK, 0, kInGroup},
    {1128, "GREEN",    K::Label,   GRP_PAINT_BLACK, 0, kInGroup},
    {1051, "",         K::Readout, GRP_PAINT_BLACK, kSunken, kInGroup},
    {1050, "",         K::HSlider, GRP_PAINT_BLACK, 0, kInGroup},
    {1129, "BLUE",     K::Label,   GRP_PAINT_BLACK, 0, kInGroup},
    {1053, "",         K::Readout, GRP_PAINT_BLACK, kSunken, kInGroup},
    {1052, "",         K::HSlider, GRP_PAINT_BLACK, 0, kInGroup},
    // PARTIAL SCAN
    {1015, "OFF",      K::Radio,   GRP_PARTIAL_SCAN, 0, kInGroup},
    {1016, "ON",       K::Radio,   GRP_PARTIAL_SCAN, 0, kInGroup},
    {0,    "Sync",     K::Label,   GRP_PARTIAL_SCAN, 0, kInGroup},
    {1061, "",         K::Readout, GRP_PARTIAL_SCAN, kSunkenRight, kInGroup},
    {0,    "Bporch",   K::Label,   GRP_PARTIAL_SCAN, 0, kInGroup},
    {1032, "",         K::Readout, GRP_PARTIAL_SCAN, kSunkenRight, kInGroup},
    {0,    "Active",   K::Label,   GRP_PARTIAL_SCAN, 0, kInGroup},
    {1033, "",         K::Readout, GRP_PARTIAL_SCAN, kSunkenRight, kInGroup},
    {0,    "Fporch",   K::Label,   GRP_PARTIAL_SCAN, 0, kInGroup},
    {1034, "",         K::Readout, GRP_PARTIAL_SCAN, kSunkenRight, kInGroup},
    {0,    "Total",    K::Label,   GRP_PARTIAL_SCAN, 0, kInGroup},
    {1035, "",         K::Readout, GRP_PARTIAL_SCAN, kSunkenRight, kInGroup},
    {1117, "START",    K::Label,   GRP_PARTIAL_SCAN, 0, kInGroup},
    {1030, "",         K::Readout, GRP_PARTIAL_SCAN, kSunkenRight, kInGroup},
    {1112, "",         K::VSlider, GRP_PARTIAL_SCAN, 0, kInGroup},
    {1118, "WIDTH",    K::Label,   GRP_PARTIAL_SCAN, 0, kInGroup},
    {1031, "",         K::Readout, GRP_PARTIAL_SCAN, kSunkenRight, kInGroup},
    {1113, "",         K::VSlider, GRP_PARTIAL_SCAN, 0, kInGroup},
    // CAMERA LINK: VD/FVAL and HD/LVAL are two exclusive groups in one box
    {1179, "VD",       K::PushRadio, GRP_CAMERA_LINK_SYNC, 0, kInGroup},
    {1180, "FVAL",     K::PushRadio, GRP_CAMERA_LINK_SYNC, 0, kInGroup},
    {1181, "HD",       K::PushRadio, GRP_CAMERA_LINK_SYNC, 0, kInGroup},
    {1182, "LVAL",     K::PushRadio, GRP_CAMERA_LINK_SYNC, 0, kInGroup},
    {1176, "24bit",    K::PushRadio, GRP_CAMERA_LINK_DATA_BIT, 0, kInGroup},
    {1177, "30bit",    K::PushRadio, GRP_CAMERA_LINK_DATA_BIT, 0, kInGroup},
    {1178, "36bit",    K::PushRadio, GRP_CAMERA_LINK_DATA_BIT, 0, kInGroup},
    // SHUTTER SPEED: 1005..1009 first column, 1010..1014 second
    {1005, "OFF",      K::Radio, GRP_SHUTTER_SPEED, 0, kInGroup},
    {1006, "1/12",     K::Radio, GRP_SHUTTER_SPEED, 0, kInGroup},
    {1007, "1/60",     K::Radio, GRP_SHUTTER_SPEED, 0, kInGroup},
    {1008, "1/100",    K::Radio, GRP_SHUTTER_SPEED, 0, kInGroup},
    {1009, "1/250",    K::Radio, GRP_SHUTTER_SPEED, 0, kInGroup},
    {1010, "1/1000",   K::Radio, GRP_SHUTTER_SPEED, 0, kInGroup},
    {1011, "1/2000",   K::Radio, GRP_SHUTTER_SPEED, 0, kInGroup},
    {1012, "1/10000",  K::Radio, GRP_SHUTTER_SPEED, 0, kInGroup},
    {1013, "1/50000",  K::Radio, GRP_SHUTTER_SPEED, 0, kInGroup},
    {1014, "VARIABLE", K::Radio, GRP_SHUTTER_SPEED, 0, kInGroup},
    {1107, "Variable Value", K::Label,   GRP_SHUTTER_SPEED, 0, kInGroup},
    {1047, "",               K::Readout, GRP_SHUTTER_SPEED, kSunkenRight, kInGroup},
    {1046, "",               K::HSlider, GRP_SHUTTER_SPEED, 0, kInGroup},
    // KNEE
    {1184, "OFF",        K::Radio,   GRP_KNEE, 0, kInGroup},
    {1185, "ON",         K::Radio,   GRP_KNEE, 0, kInGroup},
    {1195, "KNEE POINT", K::Label,   GRP_KNEE, 0, kInGroup},
    {1063, "",           K::Readout, GRP_KNEE, kSunken, kInGroup},
    {1062, "",           K::HSlider, GRP_KNEE, 0, kInGroup},
    {1196, "KNEE SLOPE", K::Label,   GRP_KNEE, 0, kInGroup},
    {1065, "",           K::Readout, GRP_KNEE, kSunken, kInGroup},
    {1064, "",           K::HSlider, GRP_KNEE, 0, kInGroup},
    // ALC
    {1057, "OFF",        K::Radio,   GRP_ALC, 0, kInGroup},
    {1058, "AGC",        K::Radio,   GRP_ALC, 0, kInGroup},
    {1059, "AES",        K::Radio,   GRP_ALC, 0, kInGroup},
    {1060, "AGC&&AES",   K::Radio,   GRP_ALC, 0, kInGroup},
    {1125, "VIDEOLEVEL", K::Label,   GRP_ALC, 0, kInGroup},
    {1044, "",           K::Readout, GRP_ALC, kSunken, kInGroup},
    {1045, "",           K::HSlider, GRP_ALC, 0, kInGroup},
    {1134, "GAINLEVEL",  K::Label,   GRP_ALC, 0, kInGroup},
    {1025, "",           K::Readout, GRP_ALC, kSunkenRight, kInGroup},
    {1024, "",           K::HSlider, GRP_ALC, 0, kInGroup},
    {1105, "BRIGHTNESS", K::Label,   GRP_ALC, 0, kInGroup},
    {1029, "",           K::Readout, GRP_ALC, kSunken, kInGroup},
    {1028, "",           K::HSlider, GRP_ALC, 0, kInGroup},
    // MASKING: rows of label, read-out, slider
    {1021, "OFF",    K::Radio,   GRP_MASKING, 0, kInGroup},
    {1022, "ON",     K::Radio,   GRP_MASKING, 0, kInGroup},
    {1135, "R",      K::Label,   GRP_MASKING_SATURATION, 0, kInGroup},
    {1130, "Static", K::Readout, GRP_MASKING_SATURATION, kMaskingReadout, kInGroup},
    {1127, "",       K::HSlider, GRP_MASKING_SATURATION, 0, kInGroup},
    {1136, "Cy",     K::Label,   GRP_MASKING_SATURATION, 0, kInGroup},
    {1133, "Static", K::Readout, GRP_MASKING_SATURATION, kMaskingReadout, kInGroup},
    {1132, "",       K::HSlider, GRP_MASKING_SATURATION, 0, kInGroup},
    {1137, "G",      K::Label,   GRP_MASKING_SATURATION, 0, kInGroup},
    {1144, "Static", K::Readout, GRP_MASKING_SATURATION, kMaskingReadout, kInGroup},
    {1143, "",       K::HSlider, GRP_MASKING_SATURATION, 0, kInGroup},
    {1138, "Mg",     K::Label,   GRP_MASKING_SATURATION, 0, kInGroup},
    {1147, "Static", K::Readout, GRP_MASKING_SATURATION, kMaskingReadout, kInGroup},
    {1146, "",       K::HSlider, GRP_MASKING_SATURATION, 0, kInGroup},
    {1139, "B",      K::Label,   GRP_MASKING_SATURATION, 0, kInGroup},
    {1150, "Static", K::Readout, GRP_MASKING_SATURATION, kMaskingReadout, kInGroup},
    {1149, "",       K::HSlider, GRP_MASKING_SATURATION, 0, kInGroup},
    {1140, "Ye",     K::Label,   GRP_MASKING_SATURATION, 0, kInGroup},
    {1162, "Static", K::Readout, GRP_MASKING_SATURATION, kMaskingReadout, kInGroup},
    {1156, "",       K::HSlider, GRP_MASKING_SATURATION, 0, kInGroup},
    {1141, "R",      K::Label,   GRP_MASKING_HUE, 0, kInGroup},
    {1165, "Static", K::Readout, GRP_MASKING_HUE, kMaskingReadout, kInGroup},
    {1164, "",       K::HSlider, GRP_MASKING_HUE, 0, kInGroup},
    {1142, "Cy",     K::Label,   GRP_MASKING_HUE, 0, kInGroup},
    {1168, "Static", K::Readout, GRP_MASKING_HUE, kMaskingReadout, kInGroup},
    {1167, "",       K::HSlider, GRP_MASKING_HUE, 0, kInGroup},
    {1145, "G",      K::Label,   GRP_MASKING_HUE, 0, kInGroup},
    {1171, "Static", K::Readout, GRP_MASKING_HUE, kMaskingReadout, kInGroup},
    {1170, "",       K::HSlider, GRP_MASKING_HUE, 0, kInGroup},
    {1148, "Mg",     K::Label,   GRP_MASKING_HUE, 0, kInGroup},
    {1192, "Static", K::Readout, GRP_MASKING_HUE, kMaskingReadout, kInGroup},
    {1189, "",       K::HSlider, GRP_MASKING_HUE, 0, kInGroup},
    {1151, "B",      K::Label,   GRP_MASKING_HUE, 0, kInGroup},
    {1193, "Static", K::Readout, GRP_MASKING_HUE, kMaskingReadout, kInGroup},
    {1190, "",       K::HSlider, GRP_MASKING_HUE, 0, kInGroup},
    {1152, "Ye",     K::Label,   GRP_MASKING_HUE, 0, kInGroup},
    {1194, "Static", K::Readout, GRP_MASKING_HUE, kMaskingReadout, kInGroup},
    {1191, "",       K::HSlider, GRP_MASKING_HUE, 0, kInGroup},
    // 12pinOUT
    {1122, "OFF",   K::PushRadio, GRP_12PIN_OUT, 0, kInGroup},
    {1131, "FLASH", K::PushRadio, GRP_12PIN_OUT, 0, kInGroup},
    {1154, "VD",    K::PushRadio, GRP_12PIN_OUT, 0, kInGroup},
    // TEST PATTERN
    {1206, "OFF",   K::PushRadio, GRP_TEST_PATTERN, 0, kInGroup},
    {1207, "H",     K::PushRadio, GRP_TEST_PATTERN, 0, kInGroup},
    {1208, "V",     K::PushRadio, GRP_TEST_PATTERN, 0, kInGroup},
    {1209, "HV",    K::PushRadio, GRP_TEST_PATTERN, 0, kInGroup},
    // BALANCE ADJUST
    {1017, "OFF",         K::PushRadio, GRP_BALANCE_ADJUST, 0, kInGroup},
    {1027, "MANUAL",      K::PushRadio, GRP_BALANCE_ADJUST, 0, kInGroup},
    {1078, "AUTO",        K::PushRadio, GRP_BALANCE_ADJUST, 0, kInGroup},
    {1161, "RIGHT GAIN",  K::Label,     GRP_BALANCE_ADJUST, 0, kInGroup},
    {1072, "",            K::Readout,   GRP_BALANCE_ADJUST, kSunken, kInGroup},
    {1073, "",            K::HSlider,   GRP_BALANCE_ADJUST, 0, kInGroup},
    {1163, "RIGHT BLACK", K::Label,     GRP_BALANCE_ADJUST, 0, kInGroup},
    {1076, "",            K::Readout,   GRP_BALANCE_ADJUST, kSunken, kInGroup},
    {1077, "",            K::HSlider,   GRP_BALANCE_ADJUST, 0, kInGroup},
    // WHITE SPOT CORRECT
    {1083, "OFF",    K::Radio,      GRP_WHITE_SPOT_CORRECT, 0, kInGroup},
    {1084, "ON",     K::Radio,      GRP_WHITE_SPOT_CORRECT, 0, kInGroup},
    {1169, "DETECT", K::PushButton, GRP_WHITE_SPOT_CORRECT, 0, kInGroup},
    // FACTORY
    {1157, "SET",    K::PushButton, GRP_FACTORY, 0, kInGroup},
    // outside any group
    {1158, "CHECK",  K::PushButton, GRP_NONE, 0, {461, 318, 50, 21}},
};
// clang-format on

}  // namespace

// constinit makes each span constant-initialized, so code in other files can read the tables
// during their own static initialization without depending on initialization order.
constinit const std::span<const RadioGroupDef> g_radioGroups{kRadioGroups};
constinit const std::span<const SliderDef> g_sliders{kSliders};
constinit const std::span<const PanelGroupDef> g_panelGroups{kGroups};
constinit const std::span<const PanelControlDef> g_panelControls{kControls};

// Searches every group's buttons in table order and returns the group with the button. It returns
// two null pointers for an id that is no parameter radio, such as a push button or a slider. The
// pointers lead into static arrays and stay valid for the whole program.
RadioLookup FindRadio(int id)
{
    for (const RadioGroupDef& group : kRadioGroups) {
        for (const RadioButtonDef& button : group.buttons) {
            if (button.id == id) {
                return {&group, &button};
            }
        }
    }
    return {nullptr, nullptr};
}

// Linear search over the slider table by slider id; read-out ids and other controls give null,
// which OnHScroll treats as nothing to do.
const SliderDef* FindSlider(int sliderId)
{
    for (const SliderDef& slider : kSliders) {
        if (slider.sliderId == sliderId) {
            return &slider;
        }
    }
    return nullptr;
}

// Limits of a parameter in the units the slider shows: the row's minimum and maximum from
// g_paramTable, each passed through the row's FromCamera when it has one. A parameter number
// outside 0 to PARAM_COUNT - 1 gives {0, 0}, so its slider can only hold 0.
SliderRange RangeOfParam(int param)
{
    // Checked before indexing because g_paramTable is indexed directly by the parameter number.
    if (param < 0 || param >= PARAM_COUNT) {
        return {0, 0};
    }
    const ParamDef& row = g_paramTable[param];
    // Without a FromCamera the camera's limits are used as they are.
    const auto fromCamera = [&row](int v) { return row.FromCamera ? row.FromCamera(v) : v; };
    return {fromCamera(row.minimum), fromCamera(row.maximum)};
}
