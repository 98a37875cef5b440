#include "sim/CameraModel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <utility>

#include "link/CommPort.h"
#include "model/ParamTable.h"

namespace {

constexpr int AREA_SLOTS = 7;  // common, DSP, TG, AFE, I/F, LR, INFO
constexpr int AREA_SIZE = 256;

// Rows whose registers the camera acts on.
constexpr int PARAM_ADJUST_GAIN_LEFT = 12;
constexpr int PARAM_ADJUST_GAIN_RIGHT = 13;
constexpr int PARAM_WHITE_BALANCE_MODE = 22;
constexpr int PARAM_RED_GAIN = 23;
constexpr int PARAM_BLUE_GAIN = 24;
constexpr int PARAM_FACTORY_SETTING = 45;
constexpr int PARAM_WHITE_SPOT_THRESHOLD = 50;
constexpr int PARAM_INFO_PROTECT = 82;

constexpr int WB_AWC = 1;
constexpr int WB_AUTO_ADJUST = 3;
constexpr int DETECT_DONE = 0;
constexpr int DETECT_START = 1;
constexpr int DETECT_OVERFLOW = 2;

// Level measurement: DSP registers...
constexpr int DSP_CHANNEL_SELECT = 3;  // 4..7 select R, GR, GB, B for the sum registers
constexpr int CHANNEL_SELECT_BASE = 4;
constexpr int DSP_FRAME_COUNT = 12;  // frames to accumulate, minus 1
constexpr int DSP_MEASURE_START = 15;
constexpr int DSP_PIXEL_GAIN = 16;    // four pairs, high byte (4 bits) first
constexpr int DSP_MEASURE_MODE = 24;  // 0 while the adjustment measures, 2 at rest
constexpr int DSP_MEASURE_MODE_AT_REST = 2;
constexpr int DSP_SUM = 192;  // six bytes, most significant first
constexpr int SUM_BYTES = 6;
// ...and common registers of the detect area: start X, width / 2, start Y, height / 2, each
// as a high and a low byte.
constexpr int COMMON_DETECT_AREA = 100;
constexpr int DETECT_HALF_SIZE = 30;

// The synthetic scene: a grey card filling the picture, with some lens fall-off towards the
// corners and the sensor's fixed-pattern noise, seen through a Bayer filter (R GR / GB B).
constexpr double SCENE_LEVEL = 1560.0;  // 12-bit level at the centre with every gain at unity
constexpr double FALL_OFF = 0.2;        // loss at the corners
constexpr int PIXEL_MAX = 4095;
// Response of the R, GR, GB and B pixels to neutral light; the sample unit's pixel gains are
// 1024 divided by these, so it comes out flat under the light box.
constexpr std::array<double, 4> CHANNEL_RESPONSE = {0.74, 1.0, 0.99, 0.62};
// The level measurement's light box: neutral, and bright enough that the sample unit at its
// factory adjustment reads about a quarter above the adjustment window's default target, so
// the automatic adjustment has work to do from the start, well within the tap gain's reach.
constexpr double LIGHT_BOX_LEVEL = 1.28;
constexpr std::array<double, 4> LIGHT_BOX = {LIGHT_BOX_LEVEL, LIGHT_BOX_LEVEL, LIGHT_BOX_LEVEL,
                                             LIGHT_BOX_LEVEL};
// The automatic white balance looks at the scene under a warmer working lamp.
constexpr std::array<double, 4> WORKING_LAMP = {1.15, 1.0, 1.0, 0.80};
constexpr int WB_WINDOW = 256;  // centre square the white balance evaluates
constexpr int WB_UNITY = 128;
// Gains: pixel gain 1024 is unity; a tap gain g (0..1023) multiplies by (g + 256) / 768, so
// the camera keeps a usable picture at gain 0 and the sample unit's 512 is unity.
constexpr double PIXEL_GAIN_UNITY = 1024.0;
constexpr int TAP_GAIN_MAX = 1023;
constexpr double TAP_GAIN_OFFSET = 256.0;
constexpr double TAP_GAIN_UNITY = 768.0;
// Faults of the level measurement. A hunting left tap: parameter 12 acts this many times as
// strongly around the sample unit's gain, and every other measurement the stage sits one step
// higher. One step then moves the green level by about 3, more than the width of the band the
// adjustment aims at (target +/- 1): the fine steps overshoot, and short of dark and full
// scale two measurements in a row are never both on target.
constexpr double HUNTING_STEEPNESS = 20.0;
// A glaring light box: this many times as bright, so every pixel clips even at gain 0.
constexpr double GLARE = 16.0;

// Hot pixels: brightness falls off geometrically, a few bright defects and many faint ones.
constexpr int HOT_PIXEL_COUNT = 88;

bool IsCommonRow(const ParamDef& row)
{
    return row.writeCode == CameraModel::AREA_COMMON;
}

// The row of a common-area register, nullptr for a register without one.
const ParamDef* CommonRow(int address)
{
    for (const ParamDef& row : g_paramTable) {
        if (IsCommonRow(row) && row.address == address) {
            return &row;
        }
    }
    return nullptr;
}

int CommonRowIndex(int address)
{
    const ParamDef* row = CommonRow(address);
    return row ? static_cast<int>(row - g_paramTable) : -1;
}

// The range that decides a register's byte order: its row's, one byte without a row.
std::pair<int, int> Range(int command, int address)
{
    if ((command & 0x7F) == CameraModel::AREA_COMMON) {
        if (const ParamDef* row = CommonRow(address)) {
            return {row->minimum, row->maximum};
        }
    }
    return {0, 255};
}

// The six value characters of a reply, in the area's byte order.
std::string ValueChars(int command, int address, int value)
{
    const auto [min, max] = Range(command, address);
    return CCommPort::BuildCommand(0, 0, command, address, min, max, value).substr(8);
}

// A message's three value bytes (least significant first) as the number they stand for.
int DecodeValue(int command, int address, int raw)
{
    const auto [min, max] = Range(command, address);
    return CCommPort::ArrangeValue(command, min, max, raw);
}

bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

int FixedPattern(int x, int y)
{
    uint32_t h = static_cast<uint32_t>(x) * 0x9E3779B1u ^ static_cast<uint32_t>(y) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return static_cast<int>(h % 17) - 8;
}

double Scene(int x, int y)
{
    constexpr double cx = CameraModel::SENSOR_WIDTH / 2.0;
    constexpr double cy = CameraModel::SENSOR_HEIGHT / 2.0;
    const double dx = (x + 0.5 - cx) / cx;
    const double dy = (y + 0.5 - cy) / cy;
    return SCENE_LEVEL * (1.0 - FALL_OFF * (dx * dx + dy * dy) / 2.0) + FixedPattern(x, y);
}

double TapFactor(int gain)
{
    return (std::clamp(gain, 0, TAP_GAIN_MAX) + TAP_GAIN_OFFSET) / TAP_GAIN_UNITY;
}

}  // namespace

const std::vector<CameraModel::HotPixel>& CameraModel::HotPixels()
{
    static const std::vector<HotPixel> pixels = [] {
        std::vector<HotPixel> list;
        int level = 230 * 4096;  // brightness above 3, in 1/4096
        for (int k = 0; k < HOT_PIXEL_COUNT; ++k) {
            list.push_back({(k * 1237 + 411) % SENSOR_WIDTH, (k * 883 + 157) % SENSOR_HEIGHT,
                            3 + level / 4096});
            level = level * 975 / 1024;
        }
        std::sort(list.begin(), list.end(), [](const HotPixel& a, const HotPixel& b) {
            return a.y != b.y ? a.y < b.y : a.x < b.x;
        });
        return list;
    }();
    return pixels;
}

CameraModel::CameraModel(Clock& clock) : m_clock(clock), m_registers(2 * AREA_SLOTS * AREA_SIZE, 0)
{
    for (int i = 0; i < PARAM_COUNT; ++i) {
        StoreParam(i, g_paramTable[i].defaultValue);
    }

    // The unit's information block: two characters a word, the first in the low byte.
    std::string info;
    for (auto [text, size] :
         {std::pair{SAMPLE_VENDOR, size_t{16}}, std::pair{SAMPLE_MODEL, size_t{16}},
          std::pair{SAMPLE_SERIAL, size_t{8}}, std::pair{SAMPLE_VERSION, size_t{4}}}) {
        info += std::string(text).append(size - text.size(), '\0');
    }
    for (int w = 0; w < INFO_WORDS; ++w) {
        const int word = static_cast<unsigned char>(info[2 * w]) |
                         static_cast<unsigned char>(info[2 * w + 1]) << 8;
        Store(TARGET_EEPROM, AREA_INFO, w, word);
    }

    // Its factory adjustment. The table's 0 for the tap gains is only the program's start value.
    StoreParam(PARAM_ADJUST_GAIN_LEFT, SAMPLE_TAP_GAIN);
    StoreParam(PARAM_ADJUST_GAIN_RIGHT, SAMPLE_TAP_GAIN);
    for (int k = 0; k < 4; ++k) {
        Store(TARGET_EEPROM, AREA_DSP, DSP_PIXEL_GAIN + 2 * k, SAMPLE_PIXEL_GAINS[k] >> 8);
        Store(TARGET_EEPROM, AREA_DSP, DSP_PIXEL_GAIN + 2 * k + 1, SAMPLE_PIXEL_GAINS[k] & 0xFF);
    }
    Store(TARGET_EEPROM, AREA_DSP, DSP_MEASURE_MODE, DSP_MEASURE_MODE_AT_REST);
    Store(TARGET_EEPROM, AREA_DSP, DSP_FRAME_COUNT, 11);
    // Detect area: a small square in the middle of the picture.
    const int area[4] = {SENSOR_WIDTH / 2 - DETECT_HALF_SIZE, DETECT_HALF_SIZE,
                         SENSOR_HEIGHT / 2 - DETECT_HALF_SIZE, DETECT_HALF_SIZE};
    for (int k = 0; k < 4; ++k) {
        Store(TARGET_EEPROM, AREA_COMMON, COMMON_DETECT_AREA + 2 * k, area[k] >> 8);
        Store(TARGET_EEPROM, AREA_COMMON, COMMON_DETECT_AREA + 2 * k + 1, area[k] & 0xFF);
    }
    // No detection has run: the table reads as erased memory, which also ends the list.
    m_spotTable.fill(SPOT_END);
}

// ---- Registers ------------------------------------------------------------------------

int CameraModel::Slot(int area)
{
    if (area >= AREA_COMMON && area <= AREA_LR) {
        return area - AREA_COMMON;
    }
    return area == AREA_INFO ? AREA_SLOTS - 1 : -1;
}

int& CameraModel::Reg(int target, int slot, int address)
{
    return m_registers[static_cast<size_t>((target * AREA_SLOTS + slot) * AREA_SIZE + address)];
}

int CameraModel::Reg(int target, int slot, int address) const
{
    return m_registers[static_cast<size_t>((target * AREA_SLOTS + slot) * AREA_SIZE + address)];
}

int CameraModel::Working(int area, int address) const
{
    return Reg(TARGET_FPGA, Slot(area), address);
}

void CameraModel::Store(int target, int area, int address, int value)
{
    const int slot = Slot(area);
    if (slot < 0 || address < 0 || address >= AREA_SIZE) {
        return;
    }
    Reg(target, slot, address) = value;
    if (target == TARGET_EEPROM) {
        Reg(TARGET_FPGA, slot, address) = value;
    }
}

void CameraModel::StoreParam(int index, int value)
{
    const ParamDef& row = g_paramTable[index];
    Store(TARGET_EEPROM, row.writeCode, row.address, value);
}

int CameraModel::Value(int target, int area, int address) const
{
    if ((target != TARGET_FPGA && target != TARGET_EEPROM) || address < 0 || address >= AREA_SIZE) {
        return 0;
    }
    if (area == AREA_SPOT_LIST) {
        return address < static_cast<int>(m_spotTable.size()) ? m_spotTable[address] : 0;
    }
    const int slot = Slot(area);
    if (slot < 0) {
        return 0;
    }
    if (target == TARGET_FPGA && area == AREA_DSP && address >= DSP_SUM &&
        address < DSP_SUM + SUM_BYTES) {
        return MeasuredSumByte(address);
    }
    return Reg(target, slot, address);
}

int CameraModel::ParamValue(int index) const
{
    const ParamDef& row = g_paramTable[index];
    return Value(ReadTarget(index), row.readCode & 0x7F, row.address);
}

void CameraModel::SetValue(int target, int area, int address, int value)
{
    if (area == AREA_SPOT_LIST) {
        if (address >= 0 && address < static_cast<int>(m_spotTable.size())) {
            m_spotTable[address] = value;
        }
        return;
    }
    if (target == TARGET_FPGA || target == TARGET_EEPROM) {
        const int slot = Slot(area);
        if (slot >= 0 && address >= 0 && address < AREA_SIZE) {
            Reg(target, slot, address) = value;
        }
    }
}

void CameraModel::SetParamValue(int index, int value)
{
    StoreParam(index, value);
}

// ---- Commands -------------------------------------------------------------------------

std::optional<std::string> CameraModel::Execute(std::string_view message)
{
    Update();
    if (SameIgnoringCase(message, RELEASE_MESSAGE)) {
        m_released = true;
        return std::nullopt;
    }
    if (message.size() != static_cast<size_t>(CCommPort::COMMAND_LENGTH) ||
        !std::all_of(message.begin(), message.end(),
                     [](char c) { return CCommPort::IsHexDigit(static_cast<unsigned char>(c)); })) {
        return std::nullopt;  // not a register command: the ACK was all it gets
    }
    const char* m = message.data();
    const int target = CCommPort::ParseHex(m, 2);
    const int fixed = CCommPort::ParseHex(m + 2, 2);
    const int command = CCommPort::ParseHex(m + 4, 2);
    const int address = CCommPort::ParseHex(m + 6, 2);
    const int raw = CCommPort::ParseHex(m + 8, 2) + 256 * CCommPort::ParseHex(m + 10, 2) +
                    65536 * CCommPort::ParseHex(m + 12, 2);
    // Only commands with the fixed byte 0xFF address a register; others read as nothing.
    const bool known = fixed == COMMAND_FIXED;
    if (command & 0x80) {
        return known ? Read(target, command, address) : std::string("000000");
    }
    if (known) {
        Write(target, command, address, raw);
    }
    return std::nullopt;
}

std::optional<std::string> CameraModel::Read(int target, int command, int address) const
{
    const int area = command & 0x7F;
    if (area == AREA_SPOT_LIST) {
        // The list gives each coordinate as four digits, most significant first.
        char text[8];
        std::snprintf(text, sizeof text, "%04X00", Value(target, area, address) & 0xFFFF);
        return std::string(text, 6);
    }
    return ValueChars(command, address, Value(target, area, address));
}

void CameraModel::Write(int target, int command, int address, int raw)
{
    const int area = command & 0x7F;
    if ((target != TARGET_FPGA && target != TARGET_EEPROM) || Slot(area) < 0) {
        return;  // includes the spot list, which has no write code
    }
    if (area != AREA_COMMON && !m_released) {
        return;
    }
    if (area == AREA_INFO && address < INFO_WORDS &&
        Working(AREA_COMMON, g_paramTable[PARAM_INFO_PROTECT].address) != INFO_RELEASE_CODE) {
        return;
    }
    // The common area's byte order is its own inverse: the same rule decodes the value.
    const int decoded = DecodeValue(command, address, raw);
    const int old = Working(area, address);
    Store(target, area, address, decoded);
    if (area == AREA_COMMON) {
        OnCommonWrite(address, decoded);
    } else if (area == AREA_DSP) {
        OnDspWrite(address, old, decoded);
    }
}

void CameraModel::OnCommonWrite(int address, int value)
{
    switch (CommonRowIndex(address)) {
        case PARAM_FACTORY_SETTING:
            // A stuck reset never finishes: the flag keeps reading 1.
            Schedule(JOB_FACTORY_RESET, value == 1 && !m_faults.factoryStuck, FACTORY_RESET_MS);
            break;
        case PARAM_WHITE_BALANCE_MODE:
            Schedule(JOB_WHITE_BALANCE, value == WB_AUTO_ADJUST, WHITE_BALANCE_MS);
            break;
        case PARAM_WHITE_SPOT_DETECTION_START:
            m_spotThreshold =
                Working(AREA_COMMON, g_paramTable[PARAM_WHITE_SPOT_THRESHOLD].address);
            Schedule(JOB_WHITE_SPOT, value == DETECT_START, WHITE_SPOT_DETECTION_MS);
            break;
        case PARAM_SHADING_DETECTION_START:
            Schedule(JOB_SHADING, value == DETECT_START, SHADING_DETECTION_MS);
            break;
        default:
            break;
    }
}

void CameraModel::OnDspWrite(int address, int oldValue, int value)
{
    if (address != DSP_MEASURE_START || value != 1 || oldValue == 1) {
        return;
    }
    // A measurement starts on the rising edge and accumulates frames from now on.
    auto reg16 = [this](int address16) {
        return (Working(AREA_COMMON, address16) & 0xFF) << 8 |
               (Working(AREA_COMMON, address16 + 1) & 0xFF);
    };
    std::array<double, 4> light = LIGHT_BOX;
    if (m_faults.levelSaturate) {
        for (double& l : light) {
            l *= GLARE;
        }
    }
    m_measurement.started = true;
    m_measurement.startMs = m_clock.NowMs();
    m_measurement.frames = (Working(AREA_DSP, DSP_FRAME_COUNT) & 0xFF) + 1;
    ++m_measurement.count;
    m_measurement.frameSums =
        ChannelSums(reg16(COMMON_DETECT_AREA), reg16(COMMON_DETECT_AREA + 4),
                    2 * reg16(COMMON_DETECT_AREA + 2), 2 * reg16(COMMON_DETECT_AREA + 6), light);
}

// ---- The camera's own work --------------------------------------------------------------

void CameraModel::Schedule(Job job, bool start, uint64_t durationMs)
{
    // Writing the flag again restarts the job; writing anything else abandons it.
    m_due[job] = start ? std::optional<uint64_t>(m_clock.NowMs() + durationMs) : std::nullopt;
}

void CameraModel::Update()
{
    const uint64_t now = m_clock.NowMs();
    for (;;) {
        int next = -1;
        for (int j = 0; j < JOB_COUNT; ++j) {
            if (m_due[j] && *m_due[j] <= now && (next < 0 || *m_due[j] < *m_due[next])) {
                next = j;
            }
        }
        if (next < 0) {
            return;
        }
        m_due[next].reset();
        Finish(static_cast<Job>(next));
    }
}

void CameraModel::Finish(Job job)
{
    switch (job) {
        case JOB_FACTORY_RESET:
            RestoreFactorySettings();
            break;
        case JOB_WHITE_BALANCE:
            FinishWhiteBalance();
            break;
        case JOB_WHITE_SPOT:
            FinishWhiteSpotDetection();
            break;
        case JOB_SHADING:
            Store(TARGET_FPGA, AREA_COMMON, g_paramTable[PARAM_SHADING_DETECTION_START].address,
                  DETECT_DONE);
            break;
        case JOB_COUNT:
            break;
    }
}

void CameraModel::RestoreFactorySettings()
{
    for (int i = 0; i < PARAM_COUNT; ++i) {
        if (g_paramTable[i].flags & PF_BULK) {
            StoreParam(i, g_paramTable[i].defaultValue);
        }
    }
    // Whatever was running is abandoned with the settings it ran on.
    m_due[JOB_WHITE_BALANCE].reset();
    m_due[JOB_WHITE_SPOT].reset();
    m_due[JOB_SHADING].reset();
}

void CameraModel::FinishWhiteBalance()
{
    const std::array<int64_t, 4> sums =
        ChannelSums(SENSOR_WIDTH / 2 - WB_WINDOW / 2, SENSOR_HEIGHT / 2 - WB_WINDOW / 2, WB_WINDOW,
                    WB_WINDOW, WORKING_LAMP);
    const double green = (sums[1] + sums[2]) / 2.0;
    auto gain = [green](int64_t sum) {
        return sum > 0 ? static_cast<int>(std::clamp<long>(
                             std::lround(WB_UNITY * green / static_cast<double>(sum)), 0, 255))
                       : 255;
    };
    StoreParam(PARAM_RED_GAIN, gain(sums[0]));
    StoreParam(PARAM_BLUE_GAIN, gain(sums[3]));
    StoreParam(PARAM_WHITE_BALANCE_MODE, WB_AWC);
}

void CameraModel::FinishWhiteSpotDetection()
{
    std::vector<HotPixel> found;
    for (const HotPixel& p : HotPixels()) {
        if (p.brightness > m_spotThreshold) {
            found.push_back(p);
        }
    }
    m_spotTable.fill(SPOT_END);
    const size_t kept = std::min<size_t>(found.size(), SPOT_TABLE_SIZE);
    for (size_t i = 0; i < kept; ++i) {
        m_spotTable[2 * i] = found[i].x;
        m_spotTable[2 * i + 1] = found[i].y;
    }
    // A full table has no end mark; one spot more than fits is reported instead.
    int status = found.size() > kept ? DETECT_OVERFLOW : DETECT_DONE;
    if (m_faults.whiteSpotOver) {
        status = DETECT_OVERFLOW;
    } else if (m_faults.whiteSpotError) {
        status = WHITE_SPOT_ERROR_STATUS;
    }
    Store(TARGET_FPGA, AREA_COMMON, g_paramTable[PARAM_WHITE_SPOT_DETECTION_START].address, status);
}

// ---- Level measurement -------------------------------------------------------------------

int CameraModel::MeasuredSumByte(int address) const
{
    const int channel = (Working(AREA_DSP, DSP_CHANNEL_SELECT) & 0xFF) - CHANNEL_SELECT_BASE;
    if (!m_measurement.started || channel < 0 || channel > 3) {
        return 0;
    }
    // Frames still to come have not been added yet.
    const uint64_t elapsed = m_clock.NowMs() - m_measurement.startMs;
    const int64_t frames =
        std::min<int64_t>(m_measurement.frames, static_cast<int64_t>(elapsed / FRAME_MS));
    const int64_t sum = frames * m_measurement.frameSums[channel];
    return static_cast<int>((sum >> (8 * (DSP_SUM + SUM_BYTES - 1 - address))) & 0xFF);
}

std::array<double, 2> CameraModel::TapFactors() const
{
    const int left = Working(AREA_COMMON, g_paramTable[PARAM_ADJUST_GAIN_LEFT].address);
    const int right = Working(AREA_COMMON, g_paramTable[PARAM_ADJUST_GAIN_RIGHT].address);
    std::array<double, 2> tap = {TapFactor(left), TapFactor(right)};
    if (m_faults.levelOscillate) {
        const int hunted = left + static_cast<int>(m_measurement.count & 1);
        tap[0] = std::max(0.0, 1.0 + HUNTING_STEEPNESS * (TapFactor(hunted) - 1.0));
    }
    return tap;
}

std::array<int64_t, 4> CameraModel::ChannelSums(int x0, int y0, int width, int height,
                                                const std::array<double, 4>& tint) const
{
    const std::array<double, 2> tap = TapFactors();
    std::array<double, 4> factor{};
    for (int k = 0; k < 4; ++k) {
        const int gain = (Working(AREA_DSP, DSP_PIXEL_GAIN + 2 * k) & 0x0F) << 8 |
                         (Working(AREA_DSP, DSP_PIXEL_GAIN + 2 * k + 1) & 0xFF);
        factor[k] = CHANNEL_RESPONSE[k] * tint[k] * gain / PIXEL_GAIN_UNITY;
    }
    std::array<int64_t, 4> sums{};
    const int x1 = std::min(x0 + width, SENSOR_WIDTH);
    const int y1 = std::min(y0 + height, SENSOR_HEIGHT);
    for (int y = std::max(y0, 0); y < y1; ++y) {
        for (int x = std::max(x0, 0); x < x1; ++x) {
            const int channel = (y & 1) << 1 | (x & 1);
            // Each half of the sensor is read out by its own tap with its own gain.
            const double v = Scene(x, y) * factor[channel] * tap[x >= SENSOR_WIDTH / 2];
            sums[channel] += static_cast<int64_t>(std::clamp(v, 0.0, double(PIXEL_MAX)));
        }
    }
    return sums;
}
