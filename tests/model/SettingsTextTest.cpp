// Settings as JSON text: what is written, what is read back, and what is refused and how the
// refusal names the row.

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "model/SettingsText.h"
#include "panel/Readout.h"
#include "support/SampleValues.h"

namespace {

using Json = nlohmann::ordered_json;

// Values written as JSON and read back come out unchanged with ok set. This covers the defaults, a
// spread of values, and a set holding values the panel writes outside a row's usual range.
TEST(SettingsText, ReadsBackWhatItWrites)
{
    SettingsValues paintOn = DefaultValues();
    paintOn[38] = 1;  // PAINT BLACK ON: a value the panel writes beyond the row's range
    paintOn[22] = 3;  // white balance ADJUST
    for (const SettingsValues& values : {DefaultValues(), SpreadValues(), paintOn}) {
        const SettingsTextResult r = SettingsFromJson(SettingsToJson(values));
        // The first complaint is printed only when one exists, so a failed read shows why without
        // indexing an empty list.
        EXPECT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors[0]);
        EXPECT_EQ(r.values, values);
    }
}

// Each row carries what the panel shows for its value; rows the panel does not show, and
// values no button stands for, carry null.
TEST(SettingsText, RowsCarryWhatThePanelShows)
{
    // One row to check: its index, the value put into it, and the expected "shown" text, where
    // nullopt means the row must carry JSON null.
    struct Case {
        int index;
        int32_t value;
        std::optional<std::string> shown;
    };
    for (const Case& c : {
             Case{5, 80, "2.8640 dB"},     // GAINLEVEL read-out
             Case{47, 32, "0.0000 dB"},    // RIGHT GAIN, zero at 32
             Case{48, 100, "-28/2048"},    // RIGHT BLACK
             Case{18, 128, "128"},         // a plain read-out, without its blanks
             Case{7, 976, "1/12.03 sec"},  // variable shutter
             Case{4, 3, "AGC&AES"},        // "&&" on the button is one "&"
             Case{38, 1, "ON"},            // PAINT BLACK
             Case{3, 255, "VARIABLE"},     // the shutter button that writes 255
             Case{0, 3, std::nullopt},     // trigger mode 3 has no button
             Case{22, 3, std::nullopt},    // white balance ADJUST is no radio button
             Case{49, 1, std::nullopt},    // WHITE SPOT CORRECT is hidden on the panel
             Case{12, 512, std::nullopt},  // not on the panel
             Case{83, 0, std::nullopt},
         }) {
        // Each case starts from the default values, so only the row under test differs. The row is
        // looked up by its position in "parameters", which assumes the writer lists rows in index
        // order, 0 through 83.
        SettingsValues values = DefaultValues();
        values[c.index] = c.value;
        const Json doc = Json::parse(SettingsToJson(values));
        const Json& row = doc["parameters"][c.index];
        EXPECT_EQ(row["index"], c.index);
        EXPECT_EQ(row["value"], c.value);
        if (c.shown) {
            EXPECT_EQ(row["shown"], *c.shown) << c.index;
        } else {
            // The row's "shown" is streamed after the index, so a failure prints what was written
            // instead of null.
            EXPECT_TRUE(row["shown"].is_null()) << c.index << ": " << row["shown"];
        }
    }
    // The header of a written text is checked once: the format text, version 1, and the row names.
    // SettingsValueText appends the shown text in parentheses only when there is something to add,
    // so 128 whose read-out is also "128", and row 12, which is not on the panel, both give the
    // bare number.
    const Json doc = Json::parse(SettingsToJson(DefaultValues()));
    EXPECT_EQ(doc["format"], "VELANCAM-SX settings");
    EXPECT_EQ(doc["version"], 1);
    EXPECT_EQ(doc["parameters"][5]["name"], "GAIN LEVEL");
    EXPECT_EQ(SettingsValueText(5, 80), "80 (2.8640 dB)");
    EXPECT_EQ(SettingsValueText(18, 128), "128");  // nothing to add to the number
    EXPECT_EQ(SettingsValueText(12, 7), "7");
}

// What people and other tools write: rows in any order, without the format and version,
// with "shown" left as it was after a value was changed by hand, or left out.
TEST(SettingsText, TakesRowsInAnyOrderAndIgnoresShown)
{
    // The rows written for SpreadValues are reassembled with only "parameters" kept. This shows
    // that reading needs neither "format" nor "version", and that it matches each row by its
    // "index" rather than by its place in the list.
    const SettingsValues values = SpreadValues();
    Json doc = Json::parse(SettingsToJson(values));
    Json rows = Json::array();
    // The rows are walked backwards, from 83 down to 0. Even rows lose "shown" and odd rows get a
    // wrong "stale" one. The read must still return exactly the written values, so "shown" can
    // play no part in reading.
    for (int i = PARAM_COUNT - 1; i >= 0; --i) {
        Json row = doc["parameters"][i];
        if (i % 2 == 0) {
            row.erase("shown");
        } else {
            row["shown"] = "stale";
        }
        rows.push_back(row);
    }
    const Json bare = {{"parameters", rows}};
    // Rows with "shown" missing and rows with a stale "shown" alike must give back the values
    // originally written.
    const SettingsTextResult r = SettingsFromJson(bare.dump());
    // The same guard as above: print the first complaint if there is one.
    EXPECT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors[0]);
    EXPECT_EQ(r.values, values);
}

using Edit = std::function<void(Json&)>;

// A refusal case is either raw text, used when edit is empty, or an edit of the default values'
// written text, plus a fragment that one error line must contain.
struct Refusal {
    const char* name;
    std::string text;  // used when edit is empty
    Edit edit;         // applied to the text of the default values
    const char* says;  // a line of the refusal contains this
};

// When an edit is given, the starting point is the writer's own text for DefaultValues. A case can
// then break exactly one thing, and every complaint it triggers comes from that edit.
std::string RefusalText(const Refusal& c)
{
    if (!c.edit) {
        return c.text;
    }
    Json doc = Json::parse(SettingsToJson(DefaultValues()));
    c.edit(doc);
    return doc.dump();
}

// The lambda captures row, key and value by copy, so the Edit stays usable after SetRow returns.
// Assigning through operator[] replaces the field, or adds it when the key was absent (as with
// "valeu").
Edit SetRow(int row, const char* key, Json value)
{
    return [=](Json& doc) { doc["parameters"][row][key] = value; };
}

TEST(SettingsText, RefusesWhatIsNotRightNamingTheRow)
{
    // Several cases pin down multi-line refusals. Setting row 5's index to 4 yields both a
    // duplicate complaint for index 4 and a missing complaint for index 5, checked as two cases
    // with the same edit. Messages name the position, the index and that row's name. At 32 levels
    // of nesting the depth limit is not hit, so that text is refused only for being a list.
    const std::vector<Refusal> cases = {
        {"empty", "", {}, "not JSON: "},
        {"not JSON", "index name value\n0 TRIGGER MODE 0\n", {}, "not JSON: "},
        {"cut short", R"({"parameters":[{"index":0,)", {}, "not JSON: "},
        {"not an object", "[1,2,3]", {}, "not a settings text: it is a list"},
        {"no rows", R"({"format":"VELANCAM-SX settings"})", {}, "no \"parameters\""},
        {"rows not a list", R"({"parameters":{"index":0}})", {}, "parameters must be a list"},
        {"unknown field", {}, [](Json& d) { d["comment"] = 1; }, "unknown field \"comment\""},
        {"other format", {}, [](Json& d) { d["format"] = "CSV"; }, "format is the text \"CSV\""},
        {"newer version", {}, [](Json& d) { d["version"] = 2; }, "version 2 is newer"},
        {"version as text", {}, [](Json& d) { d["version"] = "1"; }, "version must be a whole"},
        {"row not an object",
         {},
         [](Json& d) { d["parameters"][3] = 5; },
         "parameters[3]: a row is an object"},
        {"unknown row field", {}, SetRow(4, "valeu", 1), "parameters[4]: unknown field \"valeu\""},
        {"no index",
         {},
         [](Json& d) { d["parameters"][6].erase("index"); },
         "parameters[6]: no \"index\""},
        {"index as text",
         {},
         SetRow(6, "index", "6"),
         "parameters[6]: index must be a whole number, not the text \"6\""},
        {"index 84", {}, SetRow(83, "index", 84), "parameters[83]: index 84 is outside 0..83"},
        {"index -1", {}, SetRow(0, "index", -1), "parameters[0]: index -1 is outside 0..83"},
        {"index 1e30", {}, SetRow(0, "index", 1e30), "parameters[0]: index must be a whole"},
        {"index given twice",
         {},
         SetRow(5, "index", 4),
         "parameters[5] (index 4, AGC ON/OFF): index 4 is given again (first at parameters[4])"},
        {"the row displaced by a twice given index",
         {},
         SetRow(5, "index", 4),
         "index 5 (GAIN LEVEL) is missing"},
        {"missing row",
         {},
         [](Json& d) { d["parameters"].erase(42); },
         "index 42 (KNEE) is missing"},
        {"no rows at all", R"({"parameters":[]})", {}, "index 0 (TRIGGER MODE) is missing"},
        {"no name",
         {},
         [](Json& d) { d["parameters"][9].erase("name"); },
         "parameters[9] (index 9, VD/FVAL): no \"name\""},
        {"unknown name",
         {},
         SetRow(5, "name", "GAIN"),
         "parameters[5] (index 5, GAIN LEVEL): unknown name \"GAIN\""},
        {"name in other letters", {}, SetRow(5, "name", "gain level"), "unknown name"},
        {"name of another row",
         {},
         SetRow(5, "name", "GAMMA LEVEL"),
         "the name \"GAMMA LEVEL\" is that of index 18, not of index 5"},
        {"name of two rows",
         {},
         SetRow(5, "name", "BLACK LEVEL"),
         "is that of index 11 and 48, not of index 5"},
        {"name as a number", {}, SetRow(5, "name", 5), "name must be text, not 5"},
        {"no value",
         {},
         [](Json& d) { d["parameters"][7].erase("value"); },
         "parameters[7] (index 7, Programable Shutter): no \"value\""},
        {"value as text",
         {},
         SetRow(5, "value", "80"),
         "parameters[5] (index 5, GAIN LEVEL): value must be a whole number, not the text "
         "\"80\""},
        {"value with a fraction", {}, SetRow(5, "value", 2.5), "not the number 2.5"},
        {"value true", {}, SetRow(5, "value", true), "not true"},
        {"value null", {}, SetRow(5, "value", nullptr), "not null"},
        {"value above range",
         {},
         SetRow(5, "value", 337),
         "parameters[5] (index 5, GAIN LEVEL): value 337 is outside 0..336"},
        {"value below range", {}, SetRow(15, "value", 0), "value 0 is outside 1..2050"},
        {"beyond the panel's buttons", {}, SetRow(38, "value", 2), "value 2 is outside 0..1"},
        {"reserved row", {}, SetRow(83, "value", 1), "value 1 is outside 0..0"},
        {"beyond 32 bits",
         {},
         SetRow(60, "value", int64_t{1} << 40),
         "value 1099511627776 is outside 0..65535"},
        {"beyond 64 bits", {}, SetRow(60, "value", UINT64_MAX), "is outside 0..65535"},
        {"shown as a number", {}, SetRow(5, "shown", 3), "shown must be text or null"},
        {"a field given twice",
         std::string(R"({"parameters":[{"index":0,"name":"TRIGGER MODE","value":0,"value":1}]})"),
         {},
         "parameters[0]: the field \"value\" is given twice"},
        {"control characters are quoted",
         {},
         SetRow(5, "name", "\x1b[2J"),
         "unknown name \"\\u001b[2J\""},
        {"long text is cut",
         {},
         SetRow(5, "name", std::string(5000, 'A')),
         "unknown name \"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\"..."},
        {"deeply nested",
         std::string(100000, '[') + std::string(100000, ']'),
         {},
         "not a settings text: lists and objects nested more than 32 deep"},
        {"deeply nested, unclosed", std::string(100000, '['), {}, "nested more than 32 deep"},
        {"nested as deep as allowed",
         std::string(32, '[') + std::string(32, ']'),
         {},
         "not a settings text: it is a list"},
    };
    // Every case must fail and leave values equal to a default-constructed SettingsValues, so a
    // refused text hands back none of its rows, not even the good ones.
    for (const Refusal& c : cases) {
        const SettingsTextResult r = SettingsFromJson(RefusalText(c));
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.values, SettingsValues{}) << c.name << ": nothing is taken";
        bool found = false;
        // Each complaint must be a single line, and at least one must contain the case's fragment.
        // The match is on a substring, so a case may give only the distinctive part of its
        // message.
        for (const std::string& line : r.errors) {
            found = found || line.find(c.says) != std::string::npos;
            EXPECT_EQ(line.find('\n'), std::string::npos) << c.name << ": one line each";
        }
        // On failure, every complaint is printed so the expected fragment can be compared against
        // the actual lines.
        EXPECT_TRUE(found) << c.name << ": " << testing::PrintToString(r.errors);
    }
}

// A text that is wrong everywhere gets a readable list, not one line per row and field.
TEST(SettingsText, LongListsOfComplaintsAreCut)
{
    // Every row gets the value -5, which is below the lowest bound any of these rows accepts. That
    // makes one complaint per row, 84 in all.
    Json doc = Json::parse(SettingsToJson(DefaultValues()));
    for (Json& row : doc["parameters"]) {
        row["value"] = -5;
    }
    const SettingsTextResult r = SettingsFromJson(doc.dump());
    ASSERT_FALSE(r.ok);
    // 21 lines means 20 complaints kept plus one summary line. With 84 rows each failing, 84 − 20
    // = 64 are left over, which the final line counts.
    ASSERT_EQ(r.errors.size(), 21u);
    // Complaints keep row order, so the first kept line is for parameters[0], whose name is
    // TRIGGER MODE.
    EXPECT_NE(r.errors.front().find("parameters[0] (index 0, TRIGGER MODE): value -5"),
              std::string::npos);
    EXPECT_EQ(r.errors.back(), "... and 64 more");
}

}  // namespace
