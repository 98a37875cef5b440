/*
 * Unit tests of CManualCommand, the logic behind the manual command window, driven through the two
 * interfaces it takes in its constructor: a window that is given reply text and log lines, and a
 * camera that sends or queries raw message text. The fixture joins the logic to the simulated
 * camera on a fake line, while the history test uses a small inline camera that acknowledges
 * everything. A clock function passed to the constructor stamps each log line, so the tests fix it
 * to a constant and can compare whole lines.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/CameraOnLine.h"
#include "support/FramedMessages.h"
#include "tools/ManualCommand.h"

namespace {

// Records each call instead of drawing, so tests can check both the order of reply-field updates
// and the exact log text.
class RecordingWindow : public CManualCommandWindow {
public:
    void SetReceived(const std::string& text) override { received.push_back(text); }
    void AddLogLine(const std::string& line) override { log.push_back(line); }

    std::vector<std::string> received;  // every text the reply field was given, in order
    std::vector<std::string> log;
};

// The window's logic over the settings object, against the simulated camera on a fake line.
class ManualCommandOnLine : public CameraOnLine {
protected:
    // Members are built in declaration order, so window and camera exist before logic takes
    // references to them; the fixed clock makes each log line start with "12:00:00" and two
    // spaces.
    ManualCommandOnLine() : camera(data), logic(window, camera, [] { return "12:00:00"; }) {}

    RecordingWindow window;
    CCameraDataManualCamera camera;
    CManualCommand logic;
};

TEST_F(ManualCommandOnLine, ReadShowsTheReplyAndSendOnlyTheAcknowledgement)
{
    Connect();
    model.SetParamValue(7, 976);  // travels as 03D000
    logic.OnRead("01FF8111000000");
    // The reply field is emptied first and only then given the reply, so it never shows an older
    // answer while the query runs.
    EXPECT_EQ(window.received, (std::vector<std::string>{"", "03D000"}));
    EXPECT_EQ(Messages(), (std::vector<std::string>{"01FF8111000000"}));

    line.ClearEvents();
    logic.OnSend("01FF011104D200");
    EXPECT_EQ(window.received.back(), "");  // emptied, and nothing awaited but the ACK
    EXPECT_EQ(Messages(), (std::vector<std::string>{"01FF011104D200"}));
    EXPECT_EQ(model.ParamValue(7), 1234);

    // An empty text is an empty frame body: STX ETX and its checksum.
    line.ClearEvents();
    // An empty text is still framed and sent rather than refused.
    logic.OnSend("");
    const std::vector<uint8_t> bytes = line.HostBytes();
    // The comparison starts at the second byte of what the host sent.
    EXPECT_EQ(std::string(bytes.begin() + 1, bytes.end()),
              "\x02\x03"
              "FA");
    // None of the three commands above raised a message box.
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(window.log, (std::vector<std::string>{
                              "12:00:00  Read \"01FF8111000000\": reply 03D000",
                              "12:00:00  Send \"01FF011104D200\": acknowledged",
                              "12:00:00  Send \"\": acknowledged",
                          }));
}

TEST_F(ManualCommandOnLine, FailuresShowOneBoxAndLeaveTheReplyEmpty)
{
    Connect();
    // 23 characters is over the accepted size, so nothing reaches the line and one box appears,
    // yet the reply field is still emptied first.
    logic.OnRead(std::string(23, 'A'));  // too long: refused before anything is sent
    EXPECT_TRUE(line.HostBytes().empty());
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "ERROR - Illegal message size of transmission data. ");
    EXPECT_EQ(window.received, (std::vector<std::string>{""}));

    // With the host silent the query times out; a second box appears and the log line carries the
    // camera's error text after the command.
    host->Faults().silent = true;
    logic.OnRead("01FF8111000000");
    EXPECT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(window.received.back(), "");
    EXPECT_EQ(window.log.back(),
              "12:00:00  Read \"01FF8111000000\": ERROR - Communication time out detected. Check "
              "the connection.");
}

TEST(ManualCommandHistory, MostRecentFirstEachOnceBounded)
{
    RecordingWindow window;
    // Acknowledges every send and answers every query with six bytes that include an escape and a
    // NUL, to check how a reply is shown.
    class Acks : public CManualCommandCamera {
        int SendCommand(std::string_view) override { return 0; }
        int QueryCommand(std::string_view, std::string& reply) override
        {
            // The explicit length keeps the embedded NUL, which construction from the literal
            // alone would cut off.
            reply = std::string("\x1B[2J\0A", 6);  // whatever the camera sends
            return 6;
        }
        void ReportError() override {}
        std::string ErrorText() override { return {}; }
    } camera;
    CManualCommand logic(window, camera, [] { return "t"; });
    logic.OnSend("A");
    logic.OnSend("B");
    // Reusing "A" moves it to the front instead of adding a copy, so the history reads A, B.
    logic.OnRead("A");
    EXPECT_EQ(logic.History(), (std::vector<std::string>{"A", "B"}));
    // Control bytes are shown as \x escapes with two hex digits, while printable characters pass
    // through unchanged.
    EXPECT_EQ(window.received.back(), "\\x1B[2J\\x00A");  // no control bytes in the window
    for (int i = 0; i < 60; ++i) {
        logic.OnSend(std::to_string(i));
    }
    // After 62 distinct commands only HISTORY_LIMIT entries remain, the newest first.
    EXPECT_EQ(logic.History().size(), CManualCommand::HISTORY_LIMIT);
    EXPECT_EQ(logic.History().front(), "59");
}

}  // namespace
