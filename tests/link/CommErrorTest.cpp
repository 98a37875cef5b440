/*
 * Checks CCommError's table of texts for each code, its rules for keeping the cause of a failure,
 * and how CCommPort maps line error flags to codes. SetError returns the negated code of the cause
 * it keeps. Code 1 means a failure whose cause was already recorded: it keeps an earlier cause
 * together with that cause's detail. Any other code replaces both. Codes 0 through ERROR_CODE_MAX
 * each have their own text; any other code reads as a software error.
 */
#include <gtest/gtest.h>

#include "link/CommError.h"
#include "link/CommPort.h"
#include "resources/StringTable.h"

TEST(CommError, EveryCodeHasItsOwnText)
{
    // Every code needs non-empty text, and none may reuse the wrapper string that GetErrorText
    // puts around a code's text.
    for (int code = 0; code <= CCommError::ERROR_CODE_MAX; ++code) {
        EXPECT_FALSE(LoadString(CCommError::ErrorText(code)).empty()) << code;
        EXPECT_NE(CCommError::ErrorText(code), IDS_ERROR_WRAPPER) << code;
    }
    EXPECT_EQ(LoadString(CCommError::ErrorText(25)),
              "Check sum code mismatched in received data from camera unit.");
    EXPECT_EQ(LoadString(CCommError::ErrorText(26)), "Illegal message size of transmission data. ");
    EXPECT_EQ(LoadString(CCommError::ErrorText(27)), "Too long message received.");
}

TEST(CommError, CodesOutsideTheTableReadAsSoftwareError)
{
    // 28 lies one past the table, and negative and large codes take the same fallback text.
    for (int code : {28, -3, 1000}) {
        EXPECT_EQ(LoadString(CCommError::ErrorText(code)), "This should be a software error.");
    }
}

TEST(CommError, OperatorTextWrapsTheCodeText)
{
    CCommError e;
    EXPECT_EQ(e.GetErrorText(), "ERROR - OK, No error present!");
    EXPECT_EQ(e.SetError(5), -5);
    EXPECT_EQ(e.GetErrorText(), "ERROR - Communication time out detected.\nCheck the connection.");
}

TEST(CommError, CodeOneKeepsTheRecordedCause)
{
    CCommError e;
    EXPECT_EQ(e.SetError(20), -20);
    // SetError(1) returns -20, the cause already recorded, and does not record 1.
    EXPECT_EQ(e.SetError(1), -20);
    EXPECT_EQ(e.GetError(), 20);
    // A later success does not clear it; only a new cause replaces it.
    EXPECT_EQ(e.SetError(25), -25);
    EXPECT_EQ(e.GetError(), 25);
}

TEST(CommError, FailureWithoutAnyRecordedCauseIsStillAFailure)
{
    CCommError e;
    EXPECT_EQ(e.SetError(1), -1);
    EXPECT_EQ(e.GetError(), 1);
    EXPECT_EQ(e.GetErrorText(), "ERROR - This should be a software error.");
}

struct FlagCase {
    uint32_t flags;
    int code;
};

class CommFlags : public testing::TestWithParam<FlagCase> {};

TEST_P(CommFlags, FirstFlagInOrderDecides)
{
    // Flags are tested in a fixed order and the first one set decides. With
    // CE_MODE|CE_OOP|CE_BREAK the result is 12, because CE_MODE comes first. With no known flag
    // set, including 0x4000, the result is 5.
    EXPECT_EQ(CCommPort::CommFlagsToError(GetParam().flags), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommFlags,
    testing::Values(FlagCase{0, 5}, FlagCase{CE_MODE, 12}, FlagCase{CE_BREAK, 9},
                    FlagCase{CE_FRAME, 10}, FlagCase{CE_IOE, 11}, FlagCase{CE_OVERRUN, 13},
                    FlagCase{CE_RXOVER, 14}, FlagCase{CE_RXPARITY, 15}, FlagCase{CE_TXFULL, 16},
                    FlagCase{CE_DNS, 17}, FlagCase{CE_PTO, 18}, FlagCase{CE_OOP, 19},
                    FlagCase{CE_BREAK | CE_FRAME, 9}, FlagCase{CE_MODE | CE_OOP | CE_BREAK, 12},
                    FlagCase{CE_RXPARITY | CE_OVERRUN, 13}, FlagCase{0x4000, 5}));

// The reason under a failure's text belongs to the cause it explains: code 1 keeps both, and
// any other cause replaces both.
TEST(CommError, DetailGoesWithItsCause)
{
    CCommError e;
    EXPECT_EQ(e.SetError(4, "COM 3: /dev/ttyUSB0 (default)\nIn use by another program."), -4);
    EXPECT_EQ(e.GetErrorText(), "ERROR - Can not open communciation port.");
    EXPECT_EQ(e.GetErrorDetail(), "COM 3: /dev/ttyUSB0 (default)\nIn use by another program.");

    EXPECT_EQ(e.SetError(1), -4);
    EXPECT_EQ(e.SetError(1, "a later exit's own words"), -4);
    EXPECT_EQ(e.GetErrorDetail(), "COM 3: /dev/ttyUSB0 (default)\nIn use by another program.");

    EXPECT_EQ(e.SetError(5), -5);
    EXPECT_EQ(e.GetErrorDetail(), "");
    EXPECT_EQ(e.SetError(4, "why"), -4);
    // SetSoftwareError records code 1 as a fresh cause, so it returns -1 and drops the earlier
    // detail.
    EXPECT_EQ(e.SetSoftwareError(), -1);
    EXPECT_EQ(e.GetErrorDetail(), "");

    // Code 1 with nothing recorded before is the cause itself.
    CCommError first;
    EXPECT_EQ(first.SetError(1, "why"), -1);
    EXPECT_EQ(first.GetErrorDetail(), "why");
}
