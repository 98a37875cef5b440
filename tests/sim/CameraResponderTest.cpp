/*
 * Tests CameraResponder, which takes raw line bytes in chunks, returns the bytes to send back, and
 * applies register messages to a RegisterFile. Frame wraps a message as STX, message, ETX and a
 * two-digit hex checksum. The tests show that ENQ gets ACK, and that a frame after ENQ gets ACK
 * and is applied. A read also returns a reply frame, a bad checksum gets NAK, and NAK from the
 * host repeats the last reply. A frame without ENQ is ignored, and ENQ in the middle of a frame
 * starts the exchange again.
 */
#include <gtest/gtest.h>

#include <string>

#include "link/CommPort.h"
#include "sim/CameraResponder.h"
#include "sim/RegisterFile.h"

namespace {

std::vector<uint8_t> Feed(CameraResponder& r, std::string_view bytes)
{
    // Each call returns only the bytes caused by this chunk. The result is empty while a frame is
    // still incomplete.
    return r.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string Frame(std::string_view message)
{
    // The checksum covers the whole framed text, STX and ETX included, and is written as two
    // uppercase hex digits.
    std::string f = "\x02" + std::string(message) + "\x03";
    char sum[3];
    std::snprintf(sum, sizeof sum, "%02X",
                  CCommPort::FrameChecksum(reinterpret_cast<const uint8_t*>(f.data()),
                                           static_cast<int>(f.size())));
    return f + sum;
}

TEST(CameraResponder, AnswersInPiecesLikeALine)
{
    RegisterFile regs;
    CameraResponder cam(regs);
    EXPECT_EQ(Feed(cam, "\x05"), std::vector<uint8_t>{ACK});
    const std::string frame = Frame("01FF011103D000");
    // Bytes may arrive split anywhere.
    EXPECT_TRUE(Feed(cam, frame.substr(0, 7)).empty());
    EXPECT_EQ(Feed(cam, frame.substr(7)), std::vector<uint8_t>{ACK});
    EXPECT_EQ(regs.GetRaw(1, 1, 0x11), "03D000");

    Feed(cam, "\x05");
    const std::vector<uint8_t> out = Feed(cam, Frame("01FF8111000000"));
    // The eleven bytes are ACK, STX, six data characters, ETX and two checksum characters.
    ASSERT_EQ(out.size(), 11u);
    EXPECT_EQ(out[0], ACK);
    EXPECT_EQ(std::string(out.begin() + 1, out.end()),
              "\x02"
              "03D000\x03"
              "C3");
}

TEST(CameraResponder, RejectsBadChecksumAndRetransmitsAfterNak)
{
    RegisterFile regs;
    CameraResponder cam(regs);
    Feed(cam, "\x05");
    std::string bad = Frame("01FF8111000000");
    // Only the last checksum character changes, so the frame is otherwise intact.
    bad.back() = bad.back() == '0' ? '1' : '0';
    EXPECT_EQ(Feed(cam, bad), std::vector<uint8_t>{NAK});
    // Retransmitted frame without a new ENQ is accepted.
    const std::vector<uint8_t> reply = Feed(cam, Frame("01FF8111000000"));
    ASSERT_EQ(reply.size(), 11u);
    // 0x15 (NAK) brings back the reply frame without its leading ACK, and 0x06 (ACK) ends the
    // exchange with no output.
    const std::vector<uint8_t> again = Feed(cam, "\x15");
    EXPECT_EQ(again, std::vector<uint8_t>(reply.begin() + 1, reply.end()));
    EXPECT_TRUE(Feed(cam, "\x06").empty());
}

TEST(CameraResponder, IgnoresFrameWithoutEnq)
{
    RegisterFile regs;
    CameraResponder cam(regs);
    EXPECT_TRUE(Feed(cam, Frame("01FF011103D000")).empty());
    EXPECT_EQ(regs.Writes(), 0);
}

TEST(CameraResponder, NonRegisterMessagesAreAcknowledgedOnly)
{
    RegisterFile regs;
    CameraResponder cam(regs);
    Feed(cam, "\x05");
    EXPECT_EQ(Feed(cam, Frame("HELLO")), std::vector<uint8_t>{ACK});
    EXPECT_EQ(regs.Writes() + regs.Reads(), 0);
}

// A host killed in the middle of a frame leaves the rest of it unsent; the next host starts
// with ENQ, which must be answered and must leave the camera ready for its frame.
TEST(CameraResponder, EnqInAFrameStartsAfresh)
{
    const std::string partial = Frame("01FF011103D000");
    // Cut after STX, inside the message, after ETX, and between the checksum's characters.
    for (size_t cut : {size_t{1}, size_t{6}, partial.size() - 2, partial.size() - 1}) {
        RegisterFile regs;
        CameraResponder cam(regs);
        Feed(cam, "\x05");
        EXPECT_TRUE(Feed(cam, partial.substr(0, cut)).empty()) << cut;
        EXPECT_EQ(Feed(cam, "\x05"), std::vector<uint8_t>{ACK}) << cut;
        EXPECT_EQ(Feed(cam, Frame("01FF011104D000")), std::vector<uint8_t>{ACK}) << cut;
        EXPECT_EQ(regs.GetRaw(1, 1, 0x11), "04D000") << cut;
        Feed(cam, "\x05");
        const std::vector<uint8_t> read = Feed(cam, Frame("01FF8111000000"));
        ASSERT_EQ(read.size(), 11u) << cut;
        EXPECT_EQ(std::string(read.begin() + 2, read.begin() + 8), "04D000") << cut;
        // Exactly one write lands in each case, so the cut frame never took effect.
        EXPECT_EQ(regs.Writes(), 1) << cut;
    }
}

}  // namespace
