#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

// What went over the camera line, one protocol unit a line: a control byte, a frame, a run of
// bytes that make no sense, or a wait that ran out. The desktop program's line monitor and the
// command line's --trace both print these lines, so a trace reads the same everywhere.
struct LineEntry {
    uint64_t atMs = 0;  // since the trace began
    bool sent = false;  // host to camera; a time-out is the camera's (it owed the answer)
    std::string bytes;  // as DescribeLineBytes gives them; empty for a time-out
    std::string decoded;
    bool error = false;
    // The first parameter-table row of the register the exchange addresses, or -1. Lines of an
    // exchange sent before its frame learn it when the frame comes (CLineLog).
    int param = -1;
    uint64_t exchange = 0;  // lines of one command exchange share this number (0: none)
};

// Turns the bytes of both directions, as the link traces them, into LineEntry lines. Bytes may
// come in any slices: a frame split over several calls is still one line. A wait the protocol
// bounds (the ACK after ENQ and after a frame, the reply after an accepted read) that ran out
// is reported as an error line, stamped when it ran out, as soon as the next bytes or a Poll
// show it.
class CLineDecoder {
public:
    using Sink = std::function<void(const LineEntry&)>;

    explicit CLineDecoder(Sink sink);

    void Feed(uint64_t atMs, bool sent, const uint8_t* data, size_t count);
    // Reports waits that have run out by nowMs.
    void Poll(uint64_t nowMs);
    // The end of the trace: also cuts off what is left unfinished (a frame without its end).
    void Finish(uint64_t nowMs);
    // Forgets everything, as for a new trace.
    void Reset();

    // The decoded text of a host command message (without framing): the release message,
    // a register command with its parameter name and value, or the text itself. `param` gets
    // the parameter-table row it names (-1 for none).
    static std::string DescribeMessage(const std::string& message, int* param = nullptr);

private:
    enum class Owed { Nothing, EnqAck, FrameAck, Reply, ReplyRest };
    enum class HostLast { Nothing, Enq, Frame, ReplyAnswer };

    struct Side {
        std::vector<uint8_t> pending;  // a frame not yet complete, or a run of noise
        uint64_t pendingAt = 0;
        bool inFrame = false;
        size_t etxAt = 0;  // index of ETX in pending; 0 while none
    };

    void Byte(uint64_t atMs, bool sent, uint8_t b);
    void Control(uint64_t atMs, bool sent, uint8_t b);
    void Frame(bool sent);
    // A complete frame: its bytes as described, its text, and what is wrong with its checksum.
    void HostFrame(uint64_t atMs, const std::string& bytes, const std::string& text,
                   const std::string& problem);
    void CameraFrame(uint64_t atMs, const std::string& bytes, const std::string& text,
                     const std::string& problem);
    void FlushNoise(bool sent);
    void CutFrame(bool sent);
    void CheckOwed(uint64_t atMs, bool sent);
    void Expect(Owed owed, uint64_t fromMs);
    void Emit(uint64_t atMs, bool sent, std::string bytes, std::string decoded, bool error);

    Sink m_sink;
    Side m_side[2];  // [0] camera, [1] host
    Owed m_owed = Owed::Nothing;
    uint64_t m_owedUntil = 0;
    HostLast m_hostLast = HostLast::Nothing;
    uint64_t m_exchange = 0;
    bool m_exchangeHasFrame = true;  // so the first ENQ opens an exchange
    int m_param = -1;
    // The register a read asked for, to decode its reply.
    bool m_queryPending = false;
    int m_queryCommand = 0;
    int m_queryAddress = 0;
    bool m_queryRegister = false;  // a register command (otherwise a text of its own)
    bool m_replyExpected = false;  // the frame was a register read
    bool m_replyCame = false;      // the camera's last unit was a reply frame, not yet answered
};

// A line as the trace prints it: time in seconds with milliseconds, the direction ("host>" or
// "cam> "), the bytes, then a tab and the decoded text (after "error: " for an error). What
// stands before the tab is the trace's older form, unchanged.
std::string FormatLineTime(uint64_t ms);
std::string FormatLineDecoded(const LineEntry& entry);
std::string FormatLineEntry(const LineEntry& entry);

// Which lines to show: all, the errors, or those of the exchanges with one parameter.
struct LineFilter {
    enum class Kind { All, Errors, Param };
    Kind kind = Kind::All;
    int param = -1;  // a first row of its register (LineFirstParamRow)

    bool Matches(const LineEntry& entry) const;
};

// The register area a command code names ("common", "DSP", ... "INFO"), or "area XX".
std::string LineAreaName(int command);

// The first parameter-table row that addresses the same register as row `index` (rows 56 to
// 59 share one), or -1 for a row that addresses none.
int LineFirstParamRow(int index);

// The last `capacity` lines, each with a sequence number that stays with it.
class CLineLog {
public:
    static constexpr size_t CAPACITY = 10000;

    explicit CLineLog(size_t capacity = CAPACITY) : m_capacity(capacity) {}

    // Adds a line, dropping the oldest beyond the capacity. When the line names the parameter
    // of its exchange, the earlier lines of that exchange get it too; their sequence numbers
    // are appended to `named` (if given).
    void Add(const LineEntry& entry, std::vector<uint64_t>* named = nullptr);
    void Clear();

    size_t Size() const { return m_lines.size(); }
    // Sequence number of the oldest line kept; the newest is FirstSeq() + Size() - 1.
    uint64_t FirstSeq() const { return m_firstSeq; }
    uint64_t EndSeq() const { return m_firstSeq + m_lines.size(); }
    const LineEntry& BySeq(uint64_t seq) const { return m_lines[seq - m_firstSeq]; }
    size_t Capacity() const { return m_capacity; }

private:
    size_t m_capacity;
    std::deque<LineEntry> m_lines;
    uint64_t m_firstSeq = 0;
};
