// The factory adjustment's arithmetic, texts and log bytes, without a window or a camera.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/FileAccess.h"
#include "model/TempDir.h"
#include "support/HeldFile.h"
#include "support/LocalTime.h"
#include "tools/Adjust.h"
#include "tools/CsvLog.h"

namespace {

// Two characters a word, the first in the low byte, padded with zero words.
std::vector<int> Words(std::string_view text, size_t count)
{
    // Starts as zero words, so any word the text doesn't reach stays zero; characters beyond count
    // * 2 are dropped. Example: "AB" gives 0x4241, with 'A' in the low byte.
    std::vector<int> words(count, 0);
    for (size_t i = 0; i < text.size() && i / 2 < count; ++i) {
        // Cast to unsigned char so that a byte above 0x7F doesn't sign-extend into the high bits.
        words[i / 2] |= static_cast<unsigned char>(text[i]) << (i % 2 == 0 ? 0 : 8);
    }
    return words;
}

std::string ReadAll(const std::string& path)
{
    const std::vector<uint8_t> bytes = FileBytes(path);
    return {bytes.begin(), bytes.end()};
}

}  // namespace

// ---- Level measurement --------------------------------------------------------------------------

TEST(AdjustLevel, DefaultAreaDividesBySumOfPixelsAndFrames)
{
    // 60 x 60 pixels, 12 frames: S / 43200 * 0.25.
    const std::optional<double> level = LevelOfSum(43200 * 400, 60, 60, 12);
    ASSERT_TRUE(level.has_value());
    EXPECT_DOUBLE_EQ(*level, 100.0);
    // A zero width or height gives no level instead of a division by zero.
    EXPECT_FALSE(LevelOfSum(43200, 0, 60, 12).has_value());
    EXPECT_FALSE(LevelOfSum(43200, 60, 0, 12).has_value());
}

TEST(AdjustLevel, SixSumBytesMostSignificantFirst)
{
    struct Case {
        std::array<int, ADJ_SUM_BYTES> bytes;
        int64_t sum;
    };
    // The sum is read as a 48-bit big-endian number: a 1 in the first byte is 2^40, and six bytes
    // of 0xFF stay positive inside an int64_t.
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0}, 0},
        {{0, 0, 0, 0, 0, 1}, 1},
        {{1, 0, 0, 0, 0, 0}, int64_t{1} << 40},
        {{0x01, 0x02, 0x03, 0x04, 0x05, 0x06}, 0x010203040506},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, (int64_t{1} << 48) - 1},  // never negative
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sum);
        EXPECT_EQ(ChannelSum(c.bytes), c.sum);
    }
}

TEST(AdjustLevel, LevelAndItsText)
{
    struct Case {
        const char* what;
        int64_t sum;
        int width, height, frames;
        double level;
        const char* text;
    };
    // The divisor is width * height * frames: 6912000 / (60 * 60 * 12) = 160, then * 0.25 = 40;
    // 97920 / (2 * 4 * 12) = 1020, then * 0.25 = 255; 57600000 / (60 * 60 * 32) = 500, then * 0.25
    // = 125. The largest sum shows that the text grows instead of being cut off.
    const Case cases[] = {
        {"default area", 6912000, 60, 60, 12, 40.0, "40.00"},
        {"nothing measured", 0, 60, 60, 12, 0.0, "0.00"},
        {"two decimals", 432000, 60, 60, 12, 2.5, "2.50"},
        {"rounded to two decimals", 57600, 60, 60, 12, 57600 / 43200.0 * 0.25, "0.33"},
        {"width and height not interchangeable with frames", 97920, 2, 4, 12, 255.0, "255.00"},
        {"more frames divide further", 57600000, 60, 60, 32, 125.0, "125.00"},
        {"the width of three is a minimum", (int64_t{1} << 48) - 1, 60, 60, 12,
         ((int64_t{1} << 48) - 1) / 43200.0 * 0.25, "1628906115.22"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<double> level = LevelOfSum(c.sum, c.width, c.height, c.frames);
        ASSERT_TRUE(level.has_value());
        EXPECT_DOUBLE_EQ(*level, c.level);
        EXPECT_EQ(FormatLevel(*level), c.text);
    }
}

TEST(AdjustLevel, MeasurementWaitFollowsTheFrameCount)
{
    // The period is frames * 1000 / 12 in integers plus 200: 12 gives 1000 + 200, and 1 gives 83 +
    // 200 = 283.
    EXPECT_EQ(MeasurementPeriodMs(12), 1200);
    EXPECT_EQ(MeasurementPeriodMs(32), 2866);  // 32000 / 12 in integers, then 200 more
    EXPECT_EQ(MeasurementPeriodMs(1), 283);
}

// ---- Master gain --------------------------------------------------------------------------------

TEST(AdjustGain, OneStepTowardsTheTarget)
{
    struct Case {
        const char* what;
        double green;
        int target;
        int gain;
        bool onTarget;
        int newGain;
        bool atLimit;
    };
    // Off target means |green - target| >= 1. The fine step moves the gain by the truncated
    // distance + 1 (101 gives 500 - 2), and the coarse step divides the gain by green / target and
    // truncates (500 / 1.12 = 446.4, giving 446). When the coarse step would leave the gain where
    // it is (0, or 5 / 0.89 = 5.6, giving 5), the fine step is used: 5 + 11 + 1 = 17. Results are
    // clamped to 0..1023, and atLimit is set only when the gain was already at the limit it is
    // pushed against.
    const Case cases[] = {
        {"exactly 1.0 above is off target", 101.0, 100, 500, false, 498, false},
        {"exactly 1.0 below is off target", 99.0, 100, 500, false, 502, false},
        {"0.99 above is on target", 100.99, 100, 500, true, 500, false},
        {"0.99 below is on target", 99.01, 100, 500, true, 500, false},
        {"ratio 1.5 divides the gain and truncates", 150.0, 100, 500, false, 333, false},
        {"ratio 1.12 is coarse", 112.0, 100, 500, false, 446, false},
        {"ratio 0.88 is coarse", 88.0, 100, 500, false, 568, false},
        {"ratio 0.5 doubles", 50.0, 100, 300, false, 600, false},
        {"ratio 0.75 against another target", 150.0, 200, 300, false, 400, false},
        {"ratio 1.05 lowers by 5 + 1", 105.0, 100, 500, false, 494, false},
        {"ratio 1.08 is fine", 108.0, 100, 500, false, 491, false},
        {"ratio 0.92 is fine", 92.0, 100, 500, false, 509, false},
        {"the distance is truncated", 105.9, 100, 500, false, 494, false},
        {"below raises by the truncated distance + 1", 93.5, 100, 500, false, 507, false},
        {"raising stops at 1023", 95.0, 100, 1020, false, 1023, false},
        {"1023 cannot rise", 95.0, 100, 1023, false, 1023, true},
        {"lowering stops at 0", 104.0, 100, 3, false, 0, false},
        {"0 cannot fall", 104.0, 100, 0, false, 0, true},
        {"coarse step down to 0", 200.0, 100, 1, false, 0, false},
        // Where the coarse step cannot work the fine step moves the gain instead.
        {"gain 0 far above: fine step, stays 0", 200.0, 100, 0, false, 0, true},
        {"gain 0 far below: fine step gets it going", 50.0, 100, 0, false, 51, false},
        {"coarse step too small to move: fine step", 89.0, 100, 5, false, 17, false},
        {"dark green: no division, fine step up", 0.0, 100, 300, false, 401, false},
        {"dark green near the top", 0.0, 100, 1000, false, 1023, false},
        {"coarse step kept at 1023", 50.0, 100, 600, false, 1023, false},
        {"coarse step from 1023 cannot rise", 20.0, 100, 1023, false, 1023, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GainStep step = AdjustGainStep(c.green, c.target, c.gain);
        EXPECT_EQ(step.onTarget, c.onTarget);
        EXPECT_EQ(step.gain, c.newGain);
        EXPECT_EQ(step.atLimit, c.atLimit);
    }
}

TEST(AdjustGain, FlatWhenEveryChannelIsWithinFiveOfGreen)
{
    struct Case {
        ChannelLevels levels;  // R, GR, GB, B
        bool flat;
    };
    // The band is green ± 5 inclusive, where green is GR, the second level.
    const Case cases[] = {
        {{98, 100, 104, 105}, true},
        {{98, 100, 104, 105.5}, false},
        {{95, 100, 100, 100}, true},
        {{94.9, 100, 100, 100}, false},
        {{100, 100, 94.5, 100}, false},
        {{95, 100, 105, 105}, true},    // a band around green, not the spread of all four
        {{100, 100, 106, 100}, false},  // green is GR, not GB
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.levels));
        EXPECT_EQ(IsFlat(c.levels), c.flat);
    }
}

// ---- Pixel gains --------------------------------------------------------------------------------

TEST(AdjustPixelGains, BalancedToGreenWithinTheirRanges)
{
    struct Case {
        const char* what;
        ChannelLevels levels;
        PixelGains gains;
        PixelGains balanced;
        std::vector<int> dark;
    };
    // Each new gain is gain * green / level, truncated: 1000 * 100 / 70 = 1428.57, giving 1428. R
    // and B are capped at 4095 and GB at 2047. A channel whose level is 0 keeps its gain and its
    // index is listed in dark; a dark green keeps every gain, because there is nothing to balance
    // against.
    const Case cases[] = {
        {"R wanting 5000 gets 4095",
         {50, 100, 100, 100},
         {2500, 1000, 1000, 1000},
         {4095, 1000, 1000, 1000},
         {}},
        {"GB wanting 3000 gets 2047",
         {100, 100, 50, 100},
         {1000, 1000, 1500, 1000},
         {1000, 1000, 2047, 1000},
         {}},
        {"R and B go beyond 2047",
         {50, 100, 100, 50},
         {1500, 1000, 1000, 2000},
         {3000, 1000, 1000, 4000},
         {}},
        {"truncated, not rounded",
         {70, 100, 120, 60},
         {1000, 1000, 1000, 1000},
         {1428, 1000, 833, 1666},
         {}},
        {"a dark channel keeps its gain",
         {0, 100, 50, 100},
         {1234, 1000, 900, 800},
         {1234, 1000, 1800, 800},
         {0}},
        {"a dark green keeps every gain",
         {50, 0, 50, 50},
         {1000, 1000, 1000, 1000},
         {1000, 1000, 1000, 1000},
         {1}},
        {"every dark channel is named", {50, 0, 50, 0}, {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PixelGainBalance b = BalancePixelGains(c.levels, c.gains);
        EXPECT_EQ(b.gains, c.balanced);
        EXPECT_EQ(b.dark, c.dark);
    }
}

// ---- Register messages --------------------------------------------------------------------------

TEST(AdjustRegister, WriteMessages)
{
    using R = RegByteMessage::Refusal;
    struct Case {
        int target, address, value;
        R refusal;
        const char* message;
    };
    // In these messages the first two characters are 00 for the FPGA and 01 for the EEPROM. The
    // address follows as two hex digits (24 is 18), and the value comes after the 01 or 02 (30 is
    // 1E). Addresses 99 through 107 take 01 in that field, while 98 and 108 take 02. An address or
    // value outside 0..0xFF is refused and gives an empty message.
    const Case cases[] = {
        {ADJ_TARGET_FPGA, 24, 0, R::None, "00FF0218000000"},
        {ADJ_TARGET_FPGA, 3, 4, R::None, "00FF0203040000"},
        {ADJ_TARGET_FPGA, 98, 1, R::None, "00FF0262010000"},
        {ADJ_TARGET_FPGA, 99, 1, R::None, "00FF0163010000"},
        {ADJ_TARGET_FPGA, 107, 30, R::None, "00FF016B1E0000"},
        {ADJ_TARGET_FPGA, 108, 0, R::None, "00FF026C000000"},
        {ADJ_TARGET_EEPROM, 17, 0xAB, R::None, "01FF0211AB0000"},
        {7, 0xFF, 0xFF, R::None, "01FF02FFFF0000"},  // every other target is the EEPROM
        {ADJ_TARGET_FPGA, 0x100, 0, R::Address, ""},
        {ADJ_TARGET_FPGA, -1, 0, R::Address, ""},
        {ADJ_TARGET_FPGA, 0x100, 0x100, R::Address, ""},  // the address is checked first
        {ADJ_TARGET_EEPROM, 16, 0x100, R::Data, ""},
        {ADJ_TARGET_EEPROM, 16, -1, R::Data, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.target << " " << c.address << " " << c.value);
        const RegByteMessage m = BuildRegByteWrite(c.target, c.address, c.value);
        EXPECT_EQ(m.refusal, c.refusal);
        EXPECT_EQ(m.message, c.message);
    }
}

TEST(AdjustRegister, ReadMessages)
{
    using R = RegByteMessage::Refusal;
    struct Case {
        int target, address;
        R refusal;
        const char* message;
    };
    // Reads mirror writes, with 81 or 82 over the same address ranges. Unlike writes, a target
    // that is neither the FPGA nor the EEPROM is refused here.
    const Case cases[] = {
        {ADJ_TARGET_FPGA, 192, R::None, "00FF82C0000000"},
        {ADJ_TARGET_FPGA, 16, R::None, "00FF8210000000"},
        {ADJ_TARGET_FPGA, 98, R::None, "00FF8262000000"},
        {ADJ_TARGET_FPGA, 99, R::None, "00FF8163000000"},
        {ADJ_TARGET_EEPROM, 107, R::None, "01FF816B000000"},
        {ADJ_TARGET_EEPROM, 108, R::None, "01FF826C000000"},
        {2, 16, R::Target, ""},
        {-1, 16, R::Target, ""},
        {ADJ_TARGET_FPGA, 0x100, R::Address, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.target << " " << c.address);
        const RegByteMessage m = BuildRegByteRead(c.target, c.address);
        EXPECT_EQ(m.refusal, c.refusal);
        EXPECT_EQ(m.message, c.message);
    }
}

TEST(AdjustRegister, ReplyValueIsItsFirstTwoCharactersInHex)
{
    struct Case {
        std::string_view reply;
        std::optional<int> value;
    };
    // The first two characters are read as hex, in either case, and the rest is ignored; fewer
    // than two characters give no value.
    const Case cases[] = {
        {"3F0000", 0x3F}, {"00C0FF", 0},       {"ff", 0xFF},
        {"A5", 0xA5},     {"7", std::nullopt}, {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(DecodeRegByteReply(c.reply), c.value);
    }
}

// ---- Serial number ------------------------------------------------------------------------------

TEST(AdjustSerial, StepWrapsToZeroOutsideItsRange)
{
    struct Case {
        const char* text;
        bool eightDigit, up;
        const char* stepped;
    };
    // In eight-digit mode only the last five digits step, and in seven-digit mode all seven.
    // Stepping past the top wraps to zero, and stepping down from zero stays at zero.
    const Case cases[] = {
        {"12X99999", true, true, "12X00000"}, {"12X00000", true, false, "12X00000"},
        {"12X00417", true, true, "12X00418"}, {"12X00417", true, false, "12X00416"},
        {"ABC00009", true, true, "ABC00010"},  // the first three are kept as they are
        {"0000009", false, true, "0000010"},  {"9999999", false, true, "0000000"},
        {"0000000", false, false, "0000000"}, {"0000100", false, false, "0000099"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.text << (c.up ? " up" : " down"));
        EXPECT_EQ(StepSerialNumber(c.text, c.eightDigit, c.up), c.stepped);
    }
}

TEST(AdjustSerial, CheckedBeforeWritingAndRefusalTexts)
{
    // The two length texts differ only in the digit count they ask for.
    const std::string lengthOf7 =
        "シリアルナンバを書き込めませんでした.\n7 桁の数字を入力してください. ";
    const std::string lengthOf8 =
        "シリアルナンバを書き込めませんでした.\n8 桁の数字を入力してください. ";
    const std::string digits = "シリアルナンバを書き込めませんでした.\n数値を入力してください. ";
    struct Case {
        const char* text;
        bool eightDigit;
        SerialCheck check;
        std::string refusal;
    };
    // In eight-digit mode the third character may be a digit or an uppercase X, Y or Z, and every
    // other position must be a digit; any letter fails in seven-digit mode. An accepted number
    // gives an empty refusal text.
    const Case cases[] = {
        {"12345678", true, SerialCheck::Ok, ""},
        {"12X45678", true, SerialCheck::Ok, ""},
        {"12Y45678", true, SerialCheck::Ok, ""},
        {"12Z45678", true, SerialCheck::Ok, ""},
        {"1234567", false, SerialCheck::Ok, ""},
        {"1Y245678", true, SerialCheck::Characters, digits},
        {"12W45678", true, SerialCheck::Characters, digits},
        {"12x45678", true, SerialCheck::Characters, digits},
        {"1234 678", true, SerialCheck::Characters, digits},
        {"12X4567", false, SerialCheck::Characters, digits},  // a letter only in eight digits
        {"1234567", true, SerialCheck::Length, lengthOf8},
        {"123456789", true, SerialCheck::Length, lengthOf8},
        {"12X4567", true, SerialCheck::Length, lengthOf8},  // the length is checked first
        {"12345678", false, SerialCheck::Length, lengthOf7},
        {"", false, SerialCheck::Length, lengthOf7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << '"' << c.text << '"' << (c.eightDigit ? " 8" : " 7"));
        const SerialCheck check = CheckSerialNumber(c.text, c.eightDigit);
        EXPECT_EQ(check, c.check);
        EXPECT_EQ(SerialRefusalText(check, c.eightDigit), c.refusal);
    }
}

TEST(AdjustSerial, WordsCarryTwoCharactersLowByteFirst)
{
    struct Case {
        const char* text;
        std::array<int, SERIAL_WORDS> words;
        bool eightDigit;  // as the camera's words read back
    };
    // '1' is 0x31 in the low byte and '2' is 0x32 in the high byte. A seven-digit number leaves
    // the last high byte zero, so reading it back turns eight-digit mode off.
    const Case cases[] = {
        {"12X45678", {0x3231, 0x3458, 0x3635, 0x3837}, true},
        {"1234567", {0x3231, 0x3433, 0x3635, 0x0037}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SerialNumberWords(c.text), c.words);
        bool eightDigit = false;
        EXPECT_EQ(DecodeInfoSerial(c.words, eightDigit), c.text);
        EXPECT_EQ(eightDigit, c.eightDigit);
    }
}

// ---- Camera information -------------------------------------------------------------------------

TEST(AdjustInfo, NamesEndAtAZeroByte)
{
    struct Case {
        const char* what;
        std::vector<int> words;
        std::string name;
    };
    // Decoding reads the low byte, then the high byte, and stops at the first zero byte. Eight
    // full words need no terminator.
    const Case cases[] = {
        {"zero high byte ends after its low byte", {0x4241, 0x0043, 0x4544}, "ABC"},
        {"zero low byte ends at once", {0x4241, 0x4400, 0x4645}, "AB"},
        {"first word's low byte zero", {0x4100, 0x4342}, ""},
        {"zero word", {0x4241, 0x4443, 0, 0x4645}, "ABCD"},
        {"sixteen characters", Words("NORVIK INC. 2448", 8), "NORVIK INC. 2448"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DecodeInfoName(c.words), c.name);
    }
}

TEST(AdjustInfo, SerialSetsEightDigitsOnlyForADigitInTheLastHighByte)
{
    struct Case {
        const char* what;
        std::vector<int> words;
        bool before;
        std::string serial;
        bool after;
    };
    const std::vector<int> seven = Words("1234567", 4);
    const std::vector<int> eight = Words("12X45678", 4);
    const std::vector<int> letter = Words("1234567A", 4);
    // The flag is read and written by the call: a digit in the last high byte sets it, and
    // otherwise it keeps the value it had before. A letter there is dropped from the text.
    const Case cases[] = {
        {"eighth digit", eight, false, "12X45678", true},
        {"seven digits never clear it", seven, true, "1234567", true},
        {"seven digits", seven, false, "1234567", false},
        {"a letter is left out, mode unchanged", letter, false, "1234567", false},
        {"a letter is left out, eight stays", letter, true, "1234567", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool eightDigit = c.before;
        EXPECT_EQ(DecodeInfoSerial(c.words, eightDigit), c.serial);
        EXPECT_EQ(eightDigit, c.after);
    }
}

TEST(AdjustInfo, VersionIsFourCharactersBetweenDots)
{
    // Each byte becomes one character, low byte first, with a dot between characters.
    EXPECT_EQ(DecodeInfoVersion(std::vector<int>{0x3031, 0x3233}), "1.0.3.2");
    EXPECT_EQ(DecodeInfoVersion(std::vector<int>{0x3031, 0}), "1.0.");  // as a C string shows it
}

TEST(AdjustInfo, LogSerialTakesTheEighthCharacterOnlyInEightDigitMode)
{
    struct Case {
        const char* words;
        bool eightDigit;
        std::string serial;
    };
    // Eight-digit mode adds the last high byte whatever it holds. A zero there adds nothing, so
    // the result is still seven characters.
    const Case cases[] = {
        {"12X45678", true, "12X45678"},
        {"12X45678", false, "12X4567"},
        {"1234567A", true, "1234567A"},  // whatever the high byte holds
        {"1234567", true, "1234567"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.words << (c.eightDigit ? " 8" : " 7"));
        EXPECT_EQ(LogSerialNumber(Words(c.words, 4), c.eightDigit), c.serial);
    }
}

TEST(AdjustInfo, BlockOfParameters60To81)
{
    std::vector<int> block;
    // 8 + 8 + 4 + 2 = 22 words, the count of parameters 60 through 81.
    for (const auto& [text, count] : {std::pair{"NORVIK", 8}, std::pair{"VCS-2448C", 8},
                                      std::pair{"12X00417", 4}, std::pair{"1032", 2}}) {
        const std::vector<int> words = Words(text, count);
        block.insert(block.end(), words.begin(), words.end());
    }
    ASSERT_EQ(block.size(), static_cast<size_t>(INFO_PARAMS));
    // A span of fixed extent needs the vector to be exactly INFO_PARAMS long, which the assertion
    // above makes sure of before the span is built.
    const CameraInfo info = DecodeCameraInfo(std::span<const int, INFO_PARAMS>(block));
    EXPECT_EQ(info.vendor, "NORVIK");
    EXPECT_EQ(info.model, "VCS-2448C");
    EXPECT_EQ(info.serial, "12X00417");
    EXPECT_EQ(info.version, "1.0.3.2");
    EXPECT_TRUE(info.eightDigit);
}

// ---- The adjustment log -------------------------------------------------------------------------

namespace {

// The records of the golden log, made with iconv and printf.
const AdjustLogRecord kGoldenRecords[] = {
    {When(2026, 3, 5, 9, 7), "VCS-2448C", "12X00417", 512, 498, 140, {2048, 1024, 1030, 2100}},
    {When(2026, 12, 31, 23, 59), "VCS-2448C", "0000418", 0, 1023, 80, {4095, 2047, 0, 1}},
};

class AdjustLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps gtest from running the test body, so no test compares
        // against an empty golden file.
        golden = ReadAll(ADJUST_LOG_GOLDEN);
        ASSERT_FALSE(golden.empty()) << ADJUST_LOG_GOLDEN;
    }

    // The golden file's lines, each with its CR LF.
    std::vector<std::string> GoldenLines() const
    {
        std::vector<std::string> lines;
        // Each line keeps its CR LF, so the comparisons cover the line endings as well; a last
        // piece without CR LF is kept as it is.
        for (size_t at = 0; at < golden.size();) {
            const size_t end = golden.find("\r\n", at);
            const size_t next = end == std::string::npos ? golden.size() : end + 2;
            lines.push_back(golden.substr(at, next - at));
            at = next;
        }
        return lines;
    }

    std::string golden;
    TempDir dir;
    // The fixture is built anew for each test, so every test gets its own empty folder and log
    // path.
    std::string log = dir.File("VELANCAM_AdjustData.csv");
};

}  // namespace

TEST_F(AdjustLogTest, HeaderAndLinesAreTheGoldenBytes)
{
    const std::vector<std::string> lines = GoldenLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(AdjustLogHeader(), lines[0]);
    EXPECT_EQ(AdjustLogLine(kGoldenRecords[0]), lines[1]);
    EXPECT_EQ(AdjustLogLine(kGoldenRecords[1]), lines[2]);
}

TEST_F(AdjustLogTest, TwoRecordsIntoANewFileGiveTheGoldenFile)
{
    // The first append finds no file and writes the header before the record; the second finds
    // content and adds only its line.
    for (const AdjustLogRecord& record : kGoldenRecords) {
        std::string error;
        EXPECT_EQ(AppendCsvLog(log, AdjustLogHeader(), AdjustLogLine(record), error),
                  CsvLogStatus::Written)
            << error;
    }
    EXPECT_EQ(ReadAll(log), golden);
}

TEST_F(AdjustLogTest, HeaderOnlyIntoAnEmptyFileAndNothingIsTruncated)
{
    struct Case {
        const char* what;
        std::optional<std::string> before;
        bool header;
    };
    // The header goes only into a missing or empty file. Text already there is kept, and the line
    // follows it directly, even without a CR LF in between.
    const Case cases[] = {
        {"missing", std::nullopt, true},
        {"there but empty", "", true},
        {"a line without CR LF", "by hand", false},
    };
    const std::string line = AdjustLogLine(kGoldenRecords[0]);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removed at the start of each case, so no case sees the file the previous case left
        // behind.
        std::filesystem::remove(log);
        if (c.before) {
            PutFile(log, std::vector<uint8_t>(c.before->begin(), c.before->end()));
        }
        std::string error;
        ASSERT_EQ(AppendCsvLog(log, AdjustLogHeader(), line, error), CsvLogStatus::Written)
            << error;
        EXPECT_EQ(ReadAll(log), c.before.value_or("") + (c.header ? AdjustLogHeader() : "") + line);
    }
}

TEST_F(AdjustLogTest, OnlyARegularFileNobodyHoldsIsALog)
{
    const std::string kept = "kept\r\n";
    const std::string elsewhere = dir.File("elsewhere.csv");
    PutFile(elsewhere, std::vector<uint8_t>(kept.begin(), kept.end()));
    std::filesystem::create_directory(dir.File("folder.csv"));
    const std::string held = dir.File("held.csv");
    PutFile(held, std::vector<uint8_t>(kept.begin(), kept.end()));
    const HeldFile holder(held);
    ASSERT_TRUE(holder.Holds());

    struct Case {
        const char* what;
        std::string path;
    };
    std::vector<Case> cases = {
        {"a folder", dir.File("folder.csv")},
        {"a missing folder", dir.File("none/VELANCAM_AdjustData.csv")},
        {"held by another program", held},
    };
#if defined(_WIN32)
    cases.push_back({"a device", "NUL"});
#else
    std::filesystem::create_symlink(elsewhere, dir.File("link.csv"));
    std::filesystem::create_symlink(dir.File("nowhere.csv"), dir.File("dangling.csv"));
    // Opening a FIFO for writing can block until a reader appears, so this case checks that the
    // append refuses it instead of waiting.
    ASSERT_EQ(mkfifo(dir.File("fifo.csv").c_str(), 0600), 0);
    cases.insert(cases.end(), {
                                  {"a link to a file", dir.File("link.csv")},
                                  {"a link to nothing", dir.File("dangling.csv")},
                                  {"a FIFO: refused without waiting", dir.File("fifo.csv")},
                              });
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_EQ(AppendCsvLog(c.path, AdjustLogHeader(), AdjustLogLine(kGoldenRecords[0]), error),
                  CsvLogStatus::NotOpened);
        EXPECT_FALSE(error.empty());
    }
    // No refused path wrote anything: the link's target and the held file are unchanged, and the
    // dangling link created no file.
    EXPECT_EQ(ReadAll(elsewhere), kept);
    EXPECT_EQ(ReadAll(held), kept);
    EXPECT_FALSE(std::filesystem::exists(dir.File("nowhere.csv")));
}

TEST(AdjustLogText, NotOpenedNamesTheFileTwice)
{
    // The path in ADJUST_LOG_FILE has no backslash, so the whole path appears in the text, both
    // times.
    EXPECT_EQ(AdjustLogNotOpenedText(ADJUST_LOG_FILE),
              "./VELANCAM_AdjustData.csv is opend. Please close ./VELANCAM_AdjustData.csv");
    // The name is what follows the last backslash.
    EXPECT_EQ(AdjustLogNotOpenedText("C:\\station\\VELANCAM_AdjustData.csv"),
              "VELANCAM_AdjustData.csv is opend. Please close VELANCAM_AdjustData.csv");
}
