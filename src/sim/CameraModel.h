#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/platform/Clock.h"
#include "sim/CameraResponder.h"

// A VELANCAM-SX as its command interface shows it: register areas per target, the write
// protection, and the camera's own work (factory reset, automatic white balance, white-spot and
// shading detection, level measurement over a synthetic scene).
//
// Targets. Every area exists twice: 0x00 FPGA, the working registers the camera runs on, and
// 0x01 EEPROM, the stored settings. A write to the EEPROM also loads the working register, as
// the camera does when a setting changes; a write to the FPGA changes only the working
// register. Everything the camera does is driven by the working registers. When the camera
// finishes a job it stores its results in both, except the detection-start flags (rows 51 and
// 54), which it clears in the working register only; that is why those two rows are read from
// the FPGA.
//
// Values. The model holds real numbers: common-area values are decoded with the common area's
// byte order (the parameter table's range of the register, one byte for a register without a
// row), every other area's value is the three value bytes, least significant first.
//
// Time. Nothing runs by itself: jobs in progress are settled from the clock at the start of
// every command (and by Update()), so a virtual clock drives the model step by step.
class CameraModel : public CameraHandler {
public:
    // Register areas, by write code (a read uses the code with 0x80 added).
    static constexpr int AREA_COMMON = 0x01;
    static constexpr int AREA_DSP = 0x02;
    static constexpr int AREA_TG = 0x03;
    static constexpr int AREA_AFE = 0x04;
    static constexpr int AREA_IF = 0x05;
    static constexpr int AREA_LR = 0x06;
    static constexpr int AREA_INFO = 0x10;
    static constexpr int AREA_SPOT_LIST = 0x11;  // read-only: read code 0x91, no write code

    // Unlocks raw writes outside the common area until the camera is switched off.
    static constexpr std::string_view RELEASE_MESSAGE = "46AC77899D0B39";
    // Parameter 82 must hold this while the camera-information words are written.
    static constexpr int INFO_RELEASE_CODE = 0x5A3C;
    static constexpr int INFO_WORDS = 22;  // addresses 0x00..0x15 of the INFO area

    // How long the camera's own work takes.
    static constexpr uint64_t FACTORY_RESET_MS = 300;
    static constexpr uint64_t WHITE_BALANCE_MS = 1000;
    static constexpr uint64_t WHITE_SPOT_DETECTION_MS = 800;
    static constexpr uint64_t SHADING_DETECTION_MS = 1500;
    static constexpr uint64_t FRAME_MS = 80;  // one frame of the full sensor

    static constexpr int SENSOR_WIDTH = 2448;
    static constexpr int SENSOR_HEIGHT = 2050;
    static constexpr int SPOT_TABLE_SIZE = 64;  // spots; each takes two registers (X, Y)
    static constexpr int SPOT_END = 0xFFFF;     // X of the entry after the last spot

    // The unit this model plays.
    static constexpr std::string_view SAMPLE_VENDOR = "NORVIK INC.";
    static constexpr std::string_view SAMPLE_MODEL = "VELANCAM-SX";
    static constexpr std::string_view SAMPLE_SERIAL = "21X00417";
    static constexpr std::string_view SAMPLE_VERSION = "1032";  // shown as 1.0.3.2
    // Its factory adjustment: tap gains (parameters 12 and 13) and pixel gains R, GR, GB, B.
    static constexpr int SAMPLE_TAP_GAIN = 512;
    static constexpr std::array<int, 4> SAMPLE_PIXEL_GAINS = {1384, 1024, 1034, 1652};

    // A defective pixel of the sensor; the detection finds those brighter than its threshold.
    struct HotPixel {
        int x;
        int y;
        int brightness;  // above dark, in the threshold's units (0..255)
    };
    // The sensor's hot pixels in scan order (by line, then by column).
    static const std::vector<HotPixel>& HotPixels();

    // The camera's own work going wrong on demand.
    struct Faults {
        bool whiteSpotOver = false;   // every detection reports "too many" (2)
        bool whiteSpotError = false;  // every detection reports an error value
        bool factoryStuck = false;    // FACTORY SETTING keeps reading 1: the reset never ends
        // Parameter 12 acts on the left tap many times too steeply, and the stage hunts by a
        // step between measurements: the adjustment's fine steps overshoot, it never settles.
        bool levelOscillate = false;
        // The light box glares: every measured pixel clips at full scale, even at gain 0.
        bool levelSaturate = false;
    };
    static constexpr int WHITE_SPOT_ERROR_STATUS = 3;

    explicit CameraModel(Clock& clock);

    Faults& GetFaults() { return m_faults; }

    std::optional<std::string> Execute(std::string_view message) override;

    // Settles the jobs whose time has come. Execute() does this first; call it before
    // inspecting the model after the clock has moved.
    void Update();

    // ---- Inspection (tests, the simulator's trace) -----------------------------------
    // Values as a read would decode them: area by write code (AREA_SPOT_LIST for the spot
    // table), 0 for a register that does not exist. As of the last Execute() or Update().
    int Value(int target, int area, int address) const;
    // The value a read of the parameter's row returns (its read target, code and address).
    int ParamValue(int index) const;
    // Set a register, or both copies of a parameter, directly: no protection, no jobs.
    void SetValue(int target, int area, int address, int value);
    void SetParamValue(int index, int value);
    // Whether the release message has been received.
    bool IsReleased() const { return m_released; }

private:
    enum Job { JOB_FACTORY_RESET, JOB_WHITE_BALANCE, JOB_WHITE_SPOT, JOB_SHADING, JOB_COUNT };

    struct Measurement {
        bool started = false;
        uint64_t startMs = 0;
        int frames = 0;
        std::array<int64_t, 4> frameSums{};  // one frame's sum per channel R, GR, GB, B
        unsigned count = 0;                  // measurements started since power-on
    };

    static int Slot(int area);  // index of an area's storage, -1 for none
    int& Reg(int target, int slot, int address);
    int Reg(int target, int slot, int address) const;
    int Working(int area, int address) const;
    void Store(int target, int area, int address, int value);  // EEPROM writes load the FPGA
    void StoreParam(int index, int value);                     // both copies

    std::optional<std::string> Read(int target, int command, int address) const;
    void Write(int target, int command, int address, int raw);
    void OnCommonWrite(int address, int value);
    void OnDspWrite(int address, int oldValue, int value);
    void Schedule(Job job, bool start, uint64_t durationMs);
    void Finish(Job job);

    void RestoreFactorySettings();
    void FinishWhiteBalance();
    void FinishWhiteSpotDetection();
    int MeasuredSumByte(int address) const;
    // What parameters 12 and 13 make of the left and right halves of the picture.
    std::array<double, 2> TapFactors() const;
    // Sums of one frame per channel over a rectangle, under a lamp of the given tint.
    std::array<int64_t, 4> ChannelSums(int x0, int y0, int width, int height,
                                       const std::array<double, 4>& tint) const;

    Clock& m_clock;
    std::vector<int> m_registers;
    std::array<int, 2 * SPOT_TABLE_SIZE> m_spotTable{};
    std::array<std::optional<uint64_t>, JOB_COUNT> m_due{};
    int m_spotThreshold = 0;  // threshold in force when the running detection started
    Measurement m_measurement;
    bool m_released = false;
    Faults m_faults;
};
