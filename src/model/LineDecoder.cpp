/*
 * Turns a captured serial trace between a host and a camera into readable log entries. Feed splits
 * each side's bytes into frames (STX, text, ETX, then two checksum characters), control bytes
 * (ENQ, ACK, NAK) and runs of noise. Frame passes whole frames to HostFrame or CameraFrame, and
 * Control handles the handshake bytes. Both sides share state: the host's last prompt, the owed
 * answer with its deadline, the exchange counter and the register last queried, which together
 * mark answers as late, unasked or missing. Poll must be called from time to time so waits expire
 * and noise is flushed, and Finish should be called at the end; every result reaches the sink
 * through Emit, and CLineLog keeps a bounded history of the entries.
 */
#include "model/LineDecoder.h"

#include <cctype>
#include <cstdio>

#include "link/CommPort.h"
#include "link/LineText.h"
#include "model/ParamTable.h"
#include "resources/StringTable.h"

namespace {

// Sent before raw register writes outside the common area; it is no register command.
constexpr std::string_view RELEASE_MESSAGE = "46AC77899D0B39";

// Register areas by the low seven bits of the command byte, named as the register editor
// names them.
struct RegisterArea {
    // Compared against the command with its top bit masked off, so a read and a write of the same
    // area match the same entry.
    int code;
    const char* name;
};

constexpr RegisterArea kAreas[] = {
    {0x01, "common"}, {0x02, "DSP"}, {0x03, "TG"},   {0x04, "AFE"},
    {0x05, "I/F"},    {0x06, "LR"},  {0x10, "INFO"}, {0x11, "white-spot list"},
};

// A run of noise is cut into lines of at most this many bytes, so one line stays readable.
constexpr size_t NOISE_LINE_BYTES = 32;

// Only the low byte is printed, so the result is always two digits; for example, 0x1AB gives "AB".
std::string Hex2(int value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02X", value & 0xFF);
    return text;
}

// Unknown areas are shown by their code; for example, command 0x87 masks to 0x07 and, with no
// entry for it, gives "area 07".
std::string AreaName(int command)
{
    for (const RegisterArea& a : kAreas) {
        if (a.code == (command & 0x7F)) {
            return a.name;
        }
    }
    return "area " + Hex2(command & 0x7F);
}

// The first row whose read or write (as the command says) addresses this register.
int FindParamRow(int command, int address)
{
    // A linear scan, so if two rows name the same register, the earlier row wins.
    for (int i = 0; i < PARAM_COUNT; ++i) {
        const ParamDef& p = g_paramTable[i];
        if (p.flags == 0) {
            continue;  // the placeholder row addresses nothing
        }
        // The whole command, read bit included, must equal the row's code for that direction; a
        // read command never matches a row's writeCode.
        const int code = (command & 0x80) != 0 ? p.readCode : p.writeCode;
        if (code == command && p.address == address) {
            return i;
        }
    }
    return -1;
}

std::string ParamName(int row)
{
    // The row must be a valid index; every caller passes only a row that FindParamRow returned as
    // 0 or more.
    return std::string(LoadString(g_paramTable[row].nameId));
}

// The three value bytes of six hex characters, least significant first, as the camera's
// value for the parameter (its byte order undone).
int DecodeValue(int row, int command, const char* chars)
{
    // For example, "341200" gives 0x34 + 256*0x12 + 65536*0 = 0x1234 = 4660 before ArrangeValue
    // applies the row's limits and any FromCamera conversion.
    const int raw = CCommPort::ParseHex(chars, 2) + 256 * CCommPort::ParseHex(chars + 2, 2) +
                    65536 * CCommPort::ParseHex(chars + 4, 2);
    const ParamDef& p = g_paramTable[row];
    const int value = CCommPort::ArrangeValue(command, p.minimum, p.maximum, raw);
    return p.FromCamera != nullptr ? p.FromCamera(value) : value;
}

// An empty text passes, so callers check the length first.
bool AllHex(std::string_view text)
{
    for (const char c : text) {
        if (!CCommPort::IsHexDigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// A register command: 14 hex characters naming FPGA or EEPROM and the fixed byte.
struct RegisterCommand {
    int target = 0;
    int command = 0;
    int address = 0;
};

// Layout: four hex pairs (target, fixed byte, command, address), then the value data from
// character 8. The fields in `out` are filled in even when the target or the fixed byte is
// rejected.
bool ParseRegisterCommand(const std::string& message, RegisterCommand& out)
{
    if (message.size() != static_cast<size_t>(CCommPort::COMMAND_LENGTH) || !AllHex(message)) {
        return false;
    }
    out.target = CCommPort::ParseHex(message.data(), 2);
    const int fixed = CCommPort::ParseHex(message.data() + 2, 2);
    out.command = CCommPort::ParseHex(message.data() + 4, 2);
    out.address = CCommPort::ParseHex(message.data() + 6, 2);
    return (out.target == TARGET_FPGA || out.target == TARGET_EEPROM) && fixed == COMMAND_FIXED;
}

// Checks a frame's checksum; empty when it is right, else why not.
std::string ChecksumProblem(const std::vector<uint8_t>& frame, size_t etxAt)
{
    // The caller guarantees the frame holds exactly etxAt + 3 bytes, so both checksum characters
    // exist; the checksum is computed over the first etxAt + 1 bytes, STX through ETX.
    const auto c1 = static_cast<char>(frame[etxAt + 1]);
    const auto c2 = static_cast<char>(frame[etxAt + 2]);
    const int expected = CCommPort::FrameChecksum(frame.data(), static_cast<int>(etxAt + 1));
    if (!CCommPort::IsHexDigit(static_cast<unsigned char>(c1)) ||
        !CCommPort::IsHexDigit(static_cast<unsigned char>(c2))) {
        return "checksum not hexadecimal (expected " + Hex2(expected) + ")";
    }
    const char digits[2] = {c1, c2};
    // The & 0xFF keeps the comparison within one byte, like the expected value printed by Hex2.
    const int got = CCommPort::ParseHex(digits, 2) & 0xFF;
    if (got != expected) {
        return "bad checksum " + Hex2(got) + " (expected " + Hex2(expected) + ")";
    }
    return {};
}

}  // namespace

// ---- Decoder ---------------------------------------------------------------------------------

CLineDecoder::CLineDecoder(Sink sink) : m_sink(std::move(sink)) {}

// The sink is moved out first, so replacing the whole object with a fresh decoder keeps it; all
// other state returns to its defaults.
void CLineDecoder::Reset()
{
    Sink sink = std::move(m_sink);
    *this = CLineDecoder(std::move(sink));
}

// `param` is set to -1 before anything else, so a caller sees -1 on every path that finds no row.
std::string CLineDecoder::DescribeMessage(const std::string& message, int* param)
{
    if (param != nullptr) {
        *param = -1;
    }
    if (message.empty()) {
        return "empty message";
    }
    // Checked before the register parse, so this message gets its own name and not the generic
    // escaped text.
    if (SameIgnoringCase(message, RELEASE_MESSAGE)) {
        return "write-protect release";
    }
    RegisterCommand c;
    if (!ParseRegisterCommand(message, c)) {
        return "message \"" + EscapeLineBytes(message) + "\"";
    }
    const bool read = (c.command & 0x80) != 0;
    std::string text = read ? "read " : "write ";
    text += c.target == TARGET_FPGA ? "FPGA " : "EEPROM ";
    text += AreaName(c.command) + " " + Hex2(c.address);
    const int row = FindParamRow(c.command, c.address);
    if (row >= 0) {
        text += " " + ParamName(row);
        if (param != nullptr) {
            *param = row;
        }
    }
    // Only writes carry a value. A known row shows its decoded number; an unknown register shows
    // the raw hex from character 8.
    if (!read) {
        text += row >= 0 ? " = " + std::to_string(DecodeValue(row, c.command, message.data() + 8))
                         : " data " + message.substr(8);
    }
    return text;
}

void CLineDecoder::Emit(uint64_t atMs, bool sent, std::string bytes, std::string decoded,
                        bool error)
{
    LineEntry e;
    e.atMs = atMs;
    e.sent = sent;
    e.bytes = std::move(bytes);
    e.decoded = std::move(decoded);
    e.error = error;
    // Entries before the first exchange never carry a parameter row.
    e.param = m_exchange != 0 ? m_param : -1;
    e.exchange = m_exchange;
    if (m_sink) {
        m_sink(e);
    }
}

void CLineDecoder::Feed(uint64_t atMs, bool sent, const uint8_t* data, size_t count)
{
    // Returns before the other side is touched, so an empty read cuts none of its pending bytes.
    if (count == 0) {
        return;
    }
    // The other side has stopped: what it left unfinished stays so.
    Side& other = m_side[sent ? 0 : 1];
    if (other.inFrame) {
        CutFrame(!sent);
    } else {
        FlushNoise(!sent);
    }
    // Run before the bytes are taken in, so a time-out is logged ahead of whatever arrives after
    // it.
    CheckOwed(atMs, sent);
    for (size_t i = 0; i < count; ++i) {
        Byte(atMs, sent, data[i]);
    }
}

void CLineDecoder::Poll(uint64_t nowMs)
{
    // By the end of a wait the host has given up on it.
    if (m_owed != Owed::Nothing && nowMs >= m_owedUntil) {
        // The partial reply is cut before CheckOwed, so its entry comes before the time-out entry.
        // Passing true makes the wait expire exactly at the deadline.
        if (m_owed == Owed::ReplyRest) {
            CutFrame(false);
        }
        CheckOwed(nowMs, true);
    }
    // Noise is flushed on every poll, so a run of noise with nothing after it still shows up.
    FlushNoise(false);
    FlushNoise(true);
}

void CLineDecoder::Finish(uint64_t nowMs)
{
    Poll(nowMs);
    // Frames still open on either side are reported as cut, so no bytes are left unlogged.
    for (const bool sent : {true, false}) {
        if (m_side[sent ? 1 : 0].inFrame) {
            CutFrame(sent);
        }
    }
}

void CLineDecoder::Byte(uint64_t atMs, bool sent, uint8_t b)
{
    Side& s = m_side[sent ? 1 : 0];
    if (s.inFrame) {
        // An etxAt of 0 means no ETX yet; position 0 always holds STX, so 0 never marks a real
        // ETX.
        if (s.etxAt == 0) {
            if (b == STX) {  // a new frame begins; the old one never ended
                CutFrame(sent);
                // CutFrame has reset this side, so the recursive call treats the STX as the start
                // of a new frame.
                Byte(atMs, sent, b);
                return;
            }
            s.pending.push_back(b);
            if (b == ETX) {
                s.etxAt = s.pending.size() - 1;
            } else if (s.pending.size() >= static_cast<size_t>(CCommPort::MAX_MESSAGE) + 2) {
                CutFrame(sent);  // longer than any message: no frame
            }
            return;
        }
        s.pending.push_back(b);
        // The frame is complete once both checksum characters after the ETX have arrived, at a
        // size of etxAt + 3.
        if (s.pending.size() == s.etxAt + 3) {
            Frame(sent);
        }
        return;
    }
    if (b == STX) {
        // Pending noise is flushed first, so it is logged ahead of the frame that follows it.
        FlushNoise(sent);
        s.inFrame = true;
        s.pending.assign(1, b);
        s.pendingAt = atMs;
        s.etxAt = 0;
        // Once the camera starts its reply, the wait for the rest of the reply gets its own limit,
        // counted from this STX.
        if (!sent && m_owed == Owed::Reply) {
            Expect(Owed::ReplyRest, atMs);
        }
        return;
    }
    if (b == ENQ || b == ACK || b == NAK) {
        FlushNoise(sent);
        Control(atMs, sent, b);
        return;
    }
    // A noise line is stamped with the time of its first byte.
    if (s.pending.empty()) {
        s.pendingAt = atMs;
    }
    s.pending.push_back(b);
    if (s.pending.size() >= NOISE_LINE_BYTES) {
        FlushNoise(sent);
    }
}

void CLineDecoder::Control(uint64_t atMs, bool sent, uint8_t b)
{
    const std::string bytes = DescribeLineBytes(&b, 1);
    if (sent) {
        // Any host control byte uses up the "reply came" mark, so a second ACK reports that there
        // is no reply to accept.
        const bool replyCame = m_replyCame;
        m_replyCame = false;
        if (b == ENQ) {
            // The exchange advances only if the current one already had a frame, so retried ENQs
            // stay in the same exchange.
            if (m_exchangeHasFrame) {  // a new command; retried ENQs stay with theirs
                ++m_exchange;
                m_exchangeHasFrame = false;
                m_param = -1;
            }
            m_hostLast = HostLast::Enq;
            Expect(Owed::EnqAck, atMs);
            Emit(atMs, true, bytes, "announce command", false);
        } else if (b == ACK) {
            m_hostLast = HostLast::ReplyAnswer;
            m_owed = Owed::Nothing;
            m_replyExpected = false;
            Emit(atMs, true, bytes, replyCame ? "reply accepted" : "ACK with no reply to accept",
                 !replyCame);
        } else {
            m_hostLast = HostLast::ReplyAnswer;
            // After a refused reply the camera should resend it, so the reply wait starts again
            // from this NAK.
            if (replyCame) {
                Expect(Owed::Reply, atMs);  // the camera sends it again
            }
            Emit(atMs, true, bytes, replyCame ? "reply refused" : "NAK with no reply to refuse",
                 true);
        }
        return;
    }

    const HostLast last = m_hostLast;
    // Every camera control byte clears the owed wait.
    m_hostLast = HostLast::Nothing;  // one answer per prompt: a second one is out of place
    m_owed = Owed::Nothing;
    if (b == ACK) {
        if (last == HostLast::Enq) {
            Emit(atMs, false, bytes, "ready", false);
        } else if (last == HostLast::Frame) {
            // A reply is awaited only when the accepted frame was a register read.
            if (m_replyExpected) {
                Expect(Owed::Reply, atMs);
            }
            Emit(atMs, false, bytes, "frame accepted", false);
        } else {
            Emit(atMs, false, bytes, "ACK not asked for (a late answer?)", true);
        }
    } else if (b == NAK) {
        Emit(atMs, false, bytes,
             last == HostLast::Frame ? "frame refused"
             : last == HostLast::Enq ? "ENQ refused"
                                     : "NAK not asked for",
             true);
    } else {
        // Only ENQ is left at this point, and the camera is never expected to send one.
        Emit(atMs, false, bytes, "ENQ from the camera", true);
    }
}

void CLineDecoder::Frame(bool sent)
{
    Side& s = m_side[sent ? 1 : 0];
    // The frame is moved out and the side is reset before anything is decoded. The text lies
    // between STX and ETX: with etxAt = 15, it is bytes 1 through 14.
    const std::vector<uint8_t> frame = std::move(s.pending);
    const size_t etxAt = s.etxAt;
    const uint64_t at = s.pendingAt;
    s = Side{};
    const std::string text(frame.begin() + 1, frame.begin() + static_cast<long>(etxAt));
    const std::string bytes = DescribeLineBytes(frame.data(), frame.size());
    const std::string problem = ChecksumProblem(frame, etxAt);
    if (sent) {
        HostFrame(at, bytes, text, problem);
    } else {
        CameraFrame(at, bytes, text, problem);
    }
}

void CLineDecoder::HostFrame(uint64_t atMs, const std::string& bytes, const std::string& text,
                             const std::string& problem)
{
    if (m_exchange == 0) {
        // A host frame with no ENQ seen opens exchange 1, so its entries can still be grouped.
        ++m_exchange;  // the trace began inside an exchange: no ENQ seen
    }
    m_exchangeHasFrame = true;
    m_replyCame = false;
    int param = -1;
    std::string decoded = DescribeMessage(text, &param);
    m_param = param >= 0 ? param : -1;
    RegisterCommand c;
    // When the parse fails, m_queryRegister is false and the copied command and address are never
    // used.
    m_queryRegister = ParseRegisterCommand(text, c);
    m_queryCommand = c.command;
    m_queryAddress = c.address;
    // Only a register read (top bit set) leads the host to wait for a data reply.
    m_replyExpected = m_queryRegister && (c.command & 0x80) != 0;
    m_hostLast = HostLast::Frame;
    Expect(Owed::FrameAck, atMs);
    if (!problem.empty()) {
        decoded += "; " + problem;
    }
    Emit(atMs, true, bytes, decoded, !problem.empty());
}

void CLineDecoder::CameraFrame(uint64_t atMs, const std::string& bytes, const std::string& text,
                               const std::string& problem)
{
    // A reply clears only the reply waits; an owed ACK stays owed.
    if (m_owed == Owed::Reply || m_owed == Owed::ReplyRest) {
        m_owed = Owed::Nothing;
    }
    m_replyCame = true;
    std::string decoded;
    bool error = true;
    // Subtracting 4 removes STX, ETX and the two checksum characters, which leaves the six
    // characters that DecodeValue reads.
    if (text.size() != static_cast<size_t>(CCommPort::REPLY_FRAME) - 4) {
        decoded = "reply of " + std::to_string(text.size()) + " characters (6 expected)";
    } else if (!problem.empty()) {
        decoded = "reply " + problem;
    } else if (!AllHex(text)) {
        decoded = "reply data not hexadecimal";
    } else {
        error = false;
        // The reply is decoded against the register named by the last host frame.
        const int row = m_queryRegister ? FindParamRow(m_queryCommand, m_queryAddress) : -1;
        if (row >= 0) {
            decoded = "reply " + ParamName(row) + " = " +
                      std::to_string(DecodeValue(row, m_queryCommand, text.data()));
        } else if (m_queryRegister) {
            decoded =
                "reply " + AreaName(m_queryCommand) + " " + Hex2(m_queryAddress) + " data " + text;
        } else {
            decoded = "reply data " + text;
        }
    }
    Emit(atMs, false, bytes, decoded, error);
}

void CLineDecoder::FlushNoise(bool sent)
{
    Side& s = m_side[sent ? 1 : 0];
    // Bytes inside a frame are not noise; CutFrame or Frame handles them.
    if (s.inFrame || s.pending.empty()) {
        return;
    }
    const std::string bytes = DescribeLineBytes(s.pending.data(), s.pending.size());
    const uint64_t at = s.pendingAt;
    s = Side{};
    // Host bytes outside a frame are labelled separately from camera noise, and both count as
    // errors.
    Emit(at, sent, bytes, sent ? "bytes that are no command" : "noise", true);
}

void CLineDecoder::CutFrame(bool sent)
{
    Side& s = m_side[sent ? 1 : 0];
    if (!s.inFrame) {
        return;
    }
    const std::string bytes = DescribeLineBytes(s.pending.data(), s.pending.size());
    const uint64_t at = s.pendingAt;
    // The entry says whether the frame got as far as its ETX.
    const bool hadEtx = s.etxAt != 0;
    s = Side{};
    Emit(at, sent, bytes, hadEtx ? "frame without its checksum" : "frame without its end (ETX)",
         true);
}

void CLineDecoder::Expect(Owed owed, uint64_t fromMs)
{
    // With Owed::Nothing the limit stays 0, so the deadline is fromMs itself.
    int limit = 0;
    switch (owed) {
        case Owed::EnqAck:
            limit = CCommPort::ENQ_ACK_MS;
            break;
        case Owed::FrameAck:
            limit = CCommPort::FRAME_ACK_MS;
            break;
        case Owed::Reply:
            limit = CCommPort::STX_WAIT_MS;
            break;
        case Owed::ReplyRest:
            limit = CCommPort::REPLY_REST_MS;
            break;
        case Owed::Nothing:
            break;
    }
    m_owed = owed;
    m_owedUntil = fromMs + static_cast<uint64_t>(limit);
}

void CLineDecoder::CheckOwed(uint64_t atMs, bool sent)
{
    if (m_owed == Owed::Nothing) {
        return;
    }
    // The host moves on once a wait has run out; the camera's bytes count until then.
    const bool ranOut = sent ? atMs >= m_owedUntil : atMs > m_owedUntil;
    if (!ranOut) {
        if (sent) {
            // A host byte before the deadline means the host moved on, so the wait is dropped with
            // no error.
            m_owed = Owed::Nothing;  // the host moved on before the wait ended
        }
        return;
    }
    const char* what = "";
    int limit = 0;
    switch (m_owed) {
        case Owed::EnqAck:
            what = "no ACK to ENQ";
            limit = CCommPort::ENQ_ACK_MS;
            break;
        case Owed::FrameAck:
            what = "no ACK to the frame";
            limit = CCommPort::FRAME_ACK_MS;
            break;
        case Owed::Reply:
            what = "no reply";
            limit = CCommPort::STX_WAIT_MS;
            break;
        case Owed::ReplyRest:
            what = "reply not complete";
            limit = CCommPort::REPLY_REST_MS;
            break;
        case Owed::Nothing:
            break;
    }
    // The time-out is stamped at the deadline, not when it was noticed. Its bytes are empty, and
    // FormatLineEntry shows them as "(nothing)".
    const uint64_t at = m_owedUntil;
    m_owed = Owed::Nothing;
    // Clearing the host's last prompt makes a later answer count as unasked, not as the awaited
    // one.
    m_hostLast = HostLast::Nothing;  // an answer now is late, not the one awaited
    Emit(at, false, "",
         std::string("time-out: ") + what + " within " + std::to_string(limit) + " ms", true);
}

// ---- Text ------------------------------------------------------------------------------------

std::string FormatLineTime(uint64_t ms)
{
    char stamp[32];
    // The seconds are padded to five places; for example, 12345 ms gives "   12.345".
    std::snprintf(stamp, sizeof stamp, "%5llu.%03llu", static_cast<unsigned long long>(ms / 1000),
                  static_cast<unsigned long long>(ms % 1000));
    return stamp;
}

std::string FormatLineDecoded(const LineEntry& entry)
{
    return entry.error ? "error: " + entry.decoded : entry.decoded;
}

std::string FormatLineEntry(const LineEntry& entry)
{
    // A tab separates the raw bytes from the decoded text.
    return FormatLineTime(entry.atMs) + (entry.sent ? " host> " : " cam>  ") +
           (entry.bytes.empty() ? std::string("(nothing)") : entry.bytes) + "\t" +
           FormatLineDecoded(entry);
}

// ---- Filter and log --------------------------------------------------------------------------

bool LineFilter::Matches(const LineEntry& entry) const
{
    switch (kind) {
        case Kind::All:
            return true;
        case Kind::Errors:
            return entry.error;
        case Kind::Param:
            // Entries with no row never match, even when the filter's own param is -1.
            return entry.param >= 0 && entry.param == param;
    }
    // Reached only for a kind outside the three listed.
    return false;
}

std::string LineAreaName(int command)
{
    return AreaName(command);
}

int LineFirstParamRow(int index)
{
    // Any row addressing the same write register maps to the first such row, so duplicate rows
    // filter together.
    if (index < 0 || index >= PARAM_COUNT || g_paramTable[index].flags == 0) {
        return -1;
    }
    return FindParamRow(g_paramTable[index].writeCode, g_paramTable[index].address);
}

void CLineLog::Add(const LineEntry& entry, std::vector<uint64_t>* named)
{
    m_lines.push_back(entry);
    // m_firstSeq counts the dropped lines, so m_firstSeq + i stays a stable sequence number for
    // each line.
    while (m_lines.size() > m_capacity) {
        m_lines.pop_front();
        ++m_firstSeq;
    }
    if (entry.param < 0 || entry.exchange == 0 || m_lines.size() < 2) {
        return;
    }
    // Walks back from the line before the new one and stops at the first line of another exchange.
    // Only lines with no row yet get this entry's row, and `named` collects their sequence
    // numbers.
    for (size_t i = m_lines.size() - 1; i-- > 0;) {
        LineEntry& earlier = m_lines[i];
        if (earlier.exchange != entry.exchange) {
            break;
        }
        if (earlier.param < 0) {
            earlier.param = entry.param;
            if (named != nullptr) {
                named->push_back(m_firstSeq + i);
            }
        }
    }
}

void CLineLog::Clear()
{
    // Sequence numbers keep rising across a clear, so none is reused.
    m_firstSeq += m_lines.size();
    m_lines.clear();
}
