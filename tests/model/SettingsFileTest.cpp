#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "model/SettingsFile.h"
#include "model/TempDir.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

Bytes Ascii(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

// Text stored as 16-bit characters, low byte first.
Bytes Wide(std::u16string_view text)
{
    Bytes out;
    for (char16_t c : text) {
        out.push_back(static_cast<uint8_t>(c & 0xFF));
        out.push_back(static_cast<uint8_t>(c >> 8));
    }
    return out;
}

// Values that are all different, negative ones included, so a value read from the wrong
// offset shows.
SettingsValues SampleValues()
{
    SettingsValues v{};
    for (int i = 0; i < PARAM_COUNT; ++i) {
        v[i] = (i % 2 == 0 ? 1 : -1) * (i * 65793 + 7);
    }
    return v;
}

Bytes ValueBytes(const SettingsValues& values)
{
    Bytes out;
    for (int32_t v : values) {
        const auto u = static_cast<uint32_t>(v);
        out.insert(out.end(), {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8),
                               static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 24)});
    }
    return out;
}

DecodedSettings Decode(const Bytes& bytes)
{
    return DecodeSettings(bytes.data(), bytes.size());
}

const std::u16string_view kWideHeader = u"TALVOX Data Version1.00";

TEST(SettingsEncode, HeaderThenLittleEndianValues)
{
    struct Case {
        int index;
        int32_t value;
        Bytes wire;
    };
    const std::vector<Case> cases = {
        {0, 1, {0x01, 0x00, 0x00, 0x00}},           {1, 976, {0xD0, 0x03, 0x00, 0x00}},
        {3, -1, {0xFF, 0xFF, 0xFF, 0xFF}},          {7, -2, {0xFE, 0xFF, 0xFF, 0xFF}},
        {50, INT32_MIN, {0x00, 0x00, 0x00, 0x80}},  {82, INT32_MAX, {0xFF, 0xFF, 0xFF, 0x7F}},
        {83, 0x12345678, {0x78, 0x56, 0x34, 0x12}},
    };
    SettingsValues values{};
    for (const Case& c : cases) {
        values[c.index] = c.value;
    }
    const Bytes file = EncodeSettings(values);

    ASSERT_EQ(file.size(), 360u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 24),
              Cat({{0x17}, Ascii("TALVOX Data Version1.00")}));
    Bytes expected(336, 0);
    for (const Case& c : cases) {
        std::copy(c.wire.begin(), c.wire.end(), expected.begin() + 4 * c.index);
    }
    EXPECT_EQ(Bytes(file.begin() + 24, file.end()), expected);

    const DecodedSettings back = Decode(file);
    EXPECT_EQ(back.status, DecodedSettings::Ok);
    EXPECT_EQ(back.values, values);
}

// Every length form of the archive's string is read, and the values start right after it.
TEST(SettingsDecode, EveryHeaderFormIsAccepted)
{
    struct Case {
        const char* name;
        Bytes prefix;
        bool wide;
    };
    const std::vector<Case> cases = {
        {"byte", {0x17}, false},
        {"16-bit", {0xFF, 0x17, 0x00}, false},
        {"32-bit", {0xFF, 0xFF, 0xFF, 0x17, 0x00, 0x00, 0x00}, false},
        {"wide, byte", {0xFF, 0xFE, 0xFF, 0x17}, true},
        {"wide, 16-bit", {0xFF, 0xFE, 0xFF, 0xFF, 0x17, 0x00}, true},
        {"wide, 32-bit", {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x17, 0x00, 0x00, 0x00}, true},
    };
    const SettingsValues values = SampleValues();
    for (const Case& c : cases) {
        const Bytes text = c.wide ? Wide(kWideHeader) : Ascii(SETTINGS_HEADER);
        const Bytes file = Cat({c.prefix, text, ValueBytes(values)});

        size_t pos = 0;
        std::string header;
        EXPECT_TRUE(ReadArchiveString(file.data(), file.size(), pos, header)) << c.name;
        EXPECT_EQ(header, SETTINGS_HEADER) << c.name;
        EXPECT_EQ(pos, c.prefix.size() + text.size()) << c.name;

        const DecodedSettings d = Decode(file);
        EXPECT_EQ(d.status, DecodedSettings::Ok) << c.name;
        EXPECT_EQ(d.values, values) << c.name;
    }
}

TEST(SettingsDecode, AnyOtherHeaderIsAMismatch)
{
    struct Case {
        const char* name;
        Bytes header;  // length prefix and text
    };
    auto ascii = [](std::string_view text) {
        return Cat({{static_cast<uint8_t>(text.size())}, Ascii(text)});
    };
    std::u16string foreignT(kWideHeader);
    foreignT[0] = u'\u0154';  // its low byte is 'T'
    const std::vector<Case> cases = {
        {"last character", ascii("TALVOX Data Version1.01")},
        {"first character", ascii("XALVOX Data Version1.00")},
        {"letter case", ascii("TALVOX data Version1.00")},
        {"all lower case", ascii("talvox data version1.00")},
        {"shorter", ascii("TALVOX Data Version1.0")},
        {"longer", ascii("TALVOX Data Version1.000")},
        {"trailing blank", ascii("TALVOX Data Version1.00 ")},
        {"with terminator", ascii(std::string_view("TALVOX Data Version1.00\0", 24))},
        {"empty", ascii("")},
        {"wide, foreign character", Cat({{0xFF, 0xFE, 0xFF, 0x17}, Wide(foreignT)})},
    };
    for (const Case& c : cases) {
        const DecodedSettings d = Decode(Cat({c.header, ValueBytes(SampleValues())}));
        EXPECT_EQ(d.status, DecodedSettings::HeaderMismatch) << c.name;
    }
    // A different header is refused as such even when no values follow it.
    EXPECT_EQ(Decode(ascii("XYZ")).status, DecodedSettings::HeaderMismatch);
}

TEST(SettingsDecode, DataEndingEarlyIsTruncated)
{
    const Bytes good = EncodeSettings(SampleValues());
    const Bytes wide =
        Cat({{0xFF, 0xFE, 0xFF, 0x17}, Wide(kWideHeader), ValueBytes(SampleValues())});
    auto first = [](const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + n); };
    struct Case {
        const char* name;
        Bytes data;
        bool inHeader;  // the length-prefixed string itself is cut short
    };
    const std::vector<Case> cases = {
        {"empty", {}, true},
        {"marker only", {0xFF}, true},
        {"within the 16-bit length", {0xFF, 0x17}, true},
        {"within the 32-bit length", {0xFF, 0xFF, 0xFF, 0x17, 0x00}, true},
        {"within the header text", first(good, 12), true},
        {"within a wide character", first(wide, 4 + 45), true},
        {"header only", first(good, 24), false},
        {"within the first value", first(good, 26), false},
        {"359 bytes", first(good, 359), false},
        // Lengths that point far past the data must not be trusted, whatever their form.
        {"huge 16-bit length", Cat({{0xFF, 0xFD, 0xFF}, Ascii(SETTINGS_HEADER), good}), true},
        {"huge 32-bit length",
         Cat({{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, Ascii(SETTINGS_HEADER), good}), true},
        {"huge wide length",
         Cat({{0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},
              Wide(kWideHeader),
              good}),
         true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Decode(c.data).status, DecodedSettings::Truncated) << c.name;
        size_t pos = 0;
        std::string text;
        EXPECT_EQ(ReadArchiveString(c.data.data(), c.data.size(), pos, text), !c.inHeader)
            << c.name;
    }
}

TEST(SettingsDecode, BytesAfterTheLastValueAreIgnored)
{
    const SettingsValues values = SampleValues();
    for (const Bytes& extra : {Bytes{0x00}, Bytes(100, 0xAB), EncodeSettings(SettingsValues{})}) {
        const DecodedSettings d = Decode(Cat({EncodeSettings(values), extra}));
        EXPECT_EQ(d.status, DecodedSettings::Ok);
        EXPECT_EQ(d.values, values);
    }
}

class AtomicWrite : public testing::Test {
protected:
    TempDir dir;
};

TEST_F(AtomicWrite, CreatesOrReplacesTheFileAndLeavesNothingElse)
{
    const std::string path = dir.File("camera.qx");
    const Bytes first = EncodeSettings(SampleValues());
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(path, first, error)) << error;
    EXPECT_EQ(FileBytes(path), first);

    // A longer file is replaced whole, not overwritten in place.
    PutFile(path, Bytes(1000, 0x5A));
    const Bytes second = EncodeSettings(SettingsValues{});
    ASSERT_TRUE(WriteFileAtomically(path, second, error)) << error;
    EXPECT_EQ(FileBytes(path), second);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"camera.qx"});
}

// Saving through a link updates the file it names; the replacement keeps the permissions.
TEST_F(AtomicWrite, KeepsLinksAndPermissions)
{
    namespace fs = std::filesystem;
    const std::string real = dir.File("real.qx");
    const std::string link = dir.File("link.qx");
    PutFile(real, Bytes(10, 1));
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("real.qx", link);
    const Bytes bytes = EncodeSettings(SampleValues());
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(link, bytes, error)) << error;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(FileBytes(real), bytes);
    EXPECT_EQ(fs::status(real).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(AtomicWrite, FailureIsReportedAndLeavesNothingBehind)
{
    std::filesystem::create_directory(dir.File("taken.qx"));
    for (const std::string& path : {dir.File("missing/camera.qx"), dir.File("taken.qx")}) {
        std::string error;
        EXPECT_FALSE(WriteFileAtomically(path, EncodeSettings(SampleValues()), error)) << path;
        EXPECT_FALSE(error.empty()) << path;
    }
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"taken.qx"});
    EXPECT_TRUE(std::filesystem::is_empty(dir.File("taken.qx")));
}

}  // namespace
