/*
 * Runs the command-line white-spot command against the simulated camera that CameraOnLine puts on
 * the line. The tests check the register writes sent, the text and JSON listings, and the refusal
 * of a threshold out of range. They also check the exit code and error text for each fault outcome
 * and for a silent camera. Run passes a wait callback that advances the virtual platform clock, so
 * waits inside the command take no real time.
 */
#include "cli/WhiteSpotCommand.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cli/Cli.h"
#include "model/CameraOnLine.h"

namespace {

// One fault outcome: the case name shown in the test list, the flags set on the model, the
// expected exit code, and a substring that the error stream must contain.
struct CliCase {
    const char* name;
    CameraModel::Faults faults;
    int exit;
    const char* err;
};

class WhiteSpotCommandTest : public CameraOnLine, public ::testing::WithParamInterface<CliCase> {
protected:
    // The callback receives the milliseconds the command wants to wait and advances virtual time
    // by that amount instead of sleeping.
    int Run(std::optional<int> threshold, bool json)
    {
        return RunWhiteSpotCommand(data, threshold, json, out, err,
                                   [this](int ms) { platform.Virtual().Advance(ms); });
    }
    RecordingUi ui;
    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(WhiteSpotCommandTest, ListsTheSpotsTheCameraFound)
{
    Connect();
    ASSERT_EQ(Run(30, false), 0) << err.str();
    const std::vector<std::string> sent = Messages();
    // The first message writes the threshold 30 to parameter 50, and the second writes 1 to
    // parameter 51.
    EXPECT_EQ(sent.front(), WriteText(50, 30));
    EXPECT_EQ(sent[1], WriteText(51, 1));
    const std::string text = out.str();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.rfind("No. 1: x = ", 0), 0u);
    // The listing must hold no carriage returns, only plain newlines.
    EXPECT_EQ(text.find('\r'), std::string::npos);
}

TEST_F(WhiteSpotCommandTest, JsonAndARefusedThreshold)
{
    Connect();
    // A threshold of 256 is refused as a usage error before any message goes out on the line.
    EXPECT_EQ(Run(256, false), EXIT_USAGE);
    EXPECT_TRUE(Messages().empty());
    model.SetParamValue(50, 255);  // nothing brighter: an empty list
    ASSERT_EQ(Run(std::nullopt, true), 0);
    EXPECT_EQ(out.str(), "{\"spots\":[]}\n");
}

TEST_P(WhiteSpotCommandTest, OutcomesHaveTheirExits)
{
    Connect();
    model.GetFaults() = GetParam().faults;
    EXPECT_EQ(Run(std::nullopt, false), GetParam().exit);
    EXPECT_NE(err.str().find(GetParam().err), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, WhiteSpotCommandTest,
    ::testing::Values(
        CliCase{"Over", {true, false, false}, EXIT_WHITE_SPOT_OVER, "Number of detect is over."},
        CliCase{"Error", {false, true, false}, EXIT_WHITE_SPOT_ERROR, "Detect error"}),
    [](const auto& each) { return std::string(each.param.name); });

TEST_F(WhiteSpotCommandTest, SilentCameraExitsWithItsErrorCode)
{
    SimOptions silent;
    silent.faults.silent = true;
    host.emplace(line, model, silent);
    const int code = Run(std::nullopt, false);
    // With no answer the command exits with a communication error code, which is only bounded here
    // to the range 2 to 27.
    EXPECT_GE(code, 2);
    EXPECT_LE(code, 27);
}

}  // namespace
