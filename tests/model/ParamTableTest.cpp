/*
 * Checks the parameter table against what the link and the user interface rely on: how many rows
 * each flag selects, that each row's codes, range and name agree, the names the operator sees, and
 * the exact command texts rows produce through CCommPort::BuildCommand. WriteText and ReadText
 * build commands the way the settings object does, so a changed row shows here as a changed text.
 */
#include <gtest/gtest.h>

#include "link/CommPort.h"
#include "model/ParamTable.h"
#include "resources/StringTable.h"

namespace {

int CountRows(uint8_t flag)
{
    int n = 0;
    for (const ParamDef& row : g_paramTable) {
        n += (row.flags & flag) ? 1 : 0;
    }
    return n;
}

TEST(ParamTable, GroupsAreDecidedByFlags)
{
    EXPECT_EQ(CountRows(PF_BULK), 53);
    EXPECT_EQ(CountRows(PF_READ), 83);
    // These rows carry PF_READ and nothing else, so they are read but are not among the bulk rows.
    for (int i : {12, 13, 55, 56, 59, 60, 81, 82}) {
        EXPECT_EQ(g_paramTable[i].flags, PF_READ) << i;
    }
    EXPECT_EQ(g_paramTable[83].flags, 0);
}

TEST(ParamTable, RowsAreConsistent)
{
    for (int i = 0; i < PARAM_COUNT; ++i) {
        const ParamDef& row = g_paramTable[i];
        // Row 83, whose flags are 0, is left out of the read-code rule.
        if (i != 83) {
            EXPECT_EQ(row.readCode, row.writeCode | 0x80) << i;
        }
        EXPECT_LE(row.minimum, row.defaultValue) << i;
        EXPECT_LE(row.defaultValue, row.maximum) << i;
        EXPECT_EQ(row.FromCamera, nullptr) << i;
        EXPECT_EQ(row.ToCamera, nullptr) << i;
        EXPECT_FALSE(LoadString(row.nameId).empty()) << i;
    }
    EXPECT_EQ(g_paramTable[15].defaultValue, g_paramTable[15].minimum);
    EXPECT_EQ(g_paramTable[16].defaultValue, g_paramTable[16].maximum);
    EXPECT_EQ(g_paramTable[38].maximum, 0);
}

TEST(ParamTable, NamesAsTheOperatorSeesThem)
{
    struct Case {
        int index;
        const char* name;
    };
    // Names are compared as the string table holds them, spelling included; rows 5 and 47 and rows
    // 60 and 82 share a name, and rows 12 and 13 differ only in letter case.
    for (const Case& c : {Case{0, "TRIGGER MODE"}, Case{3, "SHUTTER SPEED"}, Case{5, "GAIN LEVEL"},
                          Case{47, "GAIN LEVEL"}, Case{12, "Adjust GAIN"}, Case{13, "ADJUST GAIN"},
                          Case{22, "WHITE BALNCE MODE"}, Case{50, "WHITE SPOT DETECT THRETHOLD"},
                          Case{60, "CAMERA INFORMATIION"}, Case{82, "CAMERA INFORMATIION"},
                          Case{83, "(Reserved)"}}) {
        EXPECT_EQ(LoadString(g_paramTable[c.index].nameId), c.name) << c.index;
    }
}

// The command a row produces, the way the settings object builds it.
std::string WriteText(int i, int value)
{
    const ParamDef& r = g_paramTable[i];
    return CCommPort::BuildCommand(TARGET_EEPROM, COMMAND_FIXED, r.writeCode, r.address, r.minimum,
                                   r.maximum, value);
}

std::string ReadText(int i)
{
    const ParamDef& r = g_paramTable[i];
    return CCommPort::BuildCommand(ReadTarget(i), COMMAND_FIXED, r.readCode, r.address, r.minimum,
                                   r.maximum, 0);
}

TEST(ParamTable, CommandTextsOfRows)
{
    // Every write goes to TARGET_EEPROM whatever the row, while reads take their target from
    // ReadTarget, so rows 51 and 54 read with a leading 00 where row 0 reads with 01.
    EXPECT_EQ(WriteText(3, 100), "01FF0108640000");
    EXPECT_EQ(WriteText(7, 976), "01FF011103D000");
    EXPECT_EQ(WriteText(82, 23100), "01FF01605A3C00");
    EXPECT_EQ(ReadText(60), "01FF9000000000");
    EXPECT_EQ(ReadText(81), "01FF9015000000");
    EXPECT_EQ(ReadText(51), "00FF814D000000");
    EXPECT_EQ(ReadText(54), "00FF8153000000");
    EXPECT_EQ(ReadText(0), "01FF8104000000");
    // Rows 57 to 59 produce the very read text of row 56.
    for (int i = 57; i <= 59; ++i) {
        EXPECT_EQ(ReadText(i), ReadText(56));
    }
}

}  // namespace
