#pragma once

#include <cstdint>
#include <span>

// The control panel as constant data: which parameter value each radio button writes, which
// parameter each slider moves and where its read-out is, and the form's groups and controls
// with their captions. The form builds itself by walking these tables; the handlers look
// controls up in them by id.

// ---- Radio buttons ----------------------------------------------------------------------

struct RadioButtonDef {
    int id;
    int value;  // written to the group's parameter when the button is clicked
};

// One exclusive group of radio buttons bound to one parameter.
struct RadioGroupDef {
    const char* name;
    int param;
    std::span<const RadioButtonDef> buttons;
};

extern const std::span<const RadioGroupDef> g_radioGroups;

// The white balance ADJUST button starts an automatic white balance run by writing this
// mode, which no radio button of the group stands for.
inline constexpr int ID_WB_ADJUST = 1123;
inline constexpr int PARAM_WHITE_BALANCE_MODE = 22;
inline constexpr int WB_MODE_AWC_EXECUTE = 3;

// The command buttons at the bottom right: FACTORY SET and CHECK.
inline constexpr int ID_FACTORY_SET = 1157;
inline constexpr int ID_CHECK = 1158;
inline constexpr int ID_WHITE_SPOT_DETECT = 1169;

// The group and button of a radio button id; nullptr when the id is no bound radio button.
struct RadioLookup {
    const RadioGroupDef* group;
    const RadioButtonDef* button;
};
RadioLookup FindRadio(int id);

// ---- Sliders ----------------------------------------------------------------------------

struct SliderDef {
    int sliderId;
    int readoutId;
    int param;
    bool vertical;
};

extern const std::span<const SliderDef> g_sliders;

// nullptr when the id is no bound slider.
const SliderDef* FindSlider(int sliderId);

// A slider's range: its parameter's table minimum and maximum, brought into panel units.
struct SliderRange {
    int minimum;
    int maximum;
};
SliderRange RangeOfParam(int param);

// Partial scan: START and WIDTH share the sensor's lines, START + WIDTH <= 2050 + 1.
inline constexpr int ID_SCAN_START = 1112;
inline constexpr int ID_SCAN_WIDTH = 1113;
inline constexpr int PARAM_SCAN_START = 15;
inline constexpr int PARAM_SCAN_WIDTH = 16;
inline constexpr int SCAN_START_PLUS_WIDTH_MAX = 2051;

// ---- Form layout ------------------------------------------------------------------------

// A rectangle in dialog units (horizontal: average character width / 4, vertical: character
// height / 8).
struct DluRect {
    int x;
    int y;
    int width;
    int height;
};

inline constexpr DluRect FORM_SIZE = {0, 0, 536, 359};

enum PanelGroupIndex : int {
    GRP_NONE = -1,
    GRP_TRIGGER,
    GRP_TRIGGER_MODE,
    GRP_TRIGGER_POLARITY,
    GRP_TRIGGER_SOURCE,
    GRP_GAMMA,
    GRP_SHARPNESS,
    GRP_WHITE_BALANCE,
    GRP_PAINT_BLACK,
    GRP_PARTIAL_SCAN,
    GRP_CAMERA_LINK,
    GRP_CAMERA_LINK_SYNC,
    GRP_CAMERA_LINK_DATA_BIT,
    GRP_SHUTTER_SPEED,
    GRP_KNEE,
    GRP_ALC,
    GRP_MASKING,
    GRP_MASKING_SATURATION,
    GRP_MASKING_HUE,
    GRP_12PIN_OUT,
    GRP_TEST_PATTERN,
    GRP_BALANCE_ADJUST,
    GRP_WHITE_SPOT_CORRECT,
    GRP_FACTORY,
    PANEL_GROUP_COUNT
};

// A group box. Top-level groups have a fixed rectangle; sub-groups (parent != GRP_NONE) have
// an empty one and are placed inside their parent by the form.
struct PanelGroupDef {
    int id;  // 0: the group box has no id of its own
    const char* caption;
    DluRect rect;
    PanelGroupIndex parent;
};

// Indexed by PanelGroupIndex.
extern const std::span<const PanelGroupDef> g_panelGroups;

enum class ControlKind : uint8_t {
    PushRadio,  // radio button drawn as a push button that stays down
    Radio,
    PushButton,
    Label,
    Readout,
    HSlider,
    VSlider,
};

// Read-out styles.
inline constexpr uint8_t PCS_SUNKEN = 0x01;
inline constexpr uint8_t PCS_RIGHT = 0x02;
inline constexpr uint8_t PCS_CENTER = 0x04;

// One control of the form, in tab order. The caption is the resource text byte for byte: "&&"
// shows as a single "&"; a read-out's caption is the text it shows before the first refresh.
struct PanelControlDef {
    int id;  // 0: a label without id
    const char* caption;
    ControlKind kind;
    PanelGroupIndex group;
    uint8_t style;
    DluRect rect;  // empty unless the control stands outside any group
};

extern const std::span<const PanelControlDef> g_panelControls;

// Controls hidden when the panel is first set up; nothing shows them again.
inline constexpr int HIDDEN_CONTROL_IDS[] = {1158, 1166, 1083, 1084, 1169};
