/*
 * Runs FACTORY SET and CHECK through the CFactoryDocument interface and adapts CTalvoDoc to that
 * interface. FactorySet writes 1 to the factory-setting parameter, polls it with single reads
 * until the camera changes it or the read limit is reached, then reads everything back.
 * CheckAgainstDefaults reads everything and compares it with the defaults, then shows the verdict.
 * Only on a full match does it decode the model and serial words into a line appended through
 * AppendCsvLog. Each camera stage runs inside a job object whose lifetime bounds the work, and
 * every ending is reported in an outcome struct.
 */
#include "tools/FactoryCheck.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "link/UserInterface.h"
#include "link/UserJob.h"
#include "model/FileAccess.h"
#include "model/TalvoDoc.h"
#include "resources/StringTable.h"
#include "tools/CsvLog.h"

// ---- FACTORY SET --------------------------------------------------------------------------

FactorySetResult FactorySet(CFactoryDocument& doc)
{
    using Outcome = FactorySetResult::Outcome;
    // Starts as Done with no reads; every other ending sets its own outcome before returning.
    FactorySetResult result;
    int r = doc.SendParam(FACTORY_SETTING_PARAM, 1);
    if (r < 0) {
        result.outcome = Outcome::WriteFailed;
        result.code = r;
        return result;
    }
    {
        // The camera resets on its own; the wait is only reads, so it may stop between two.
        const std::unique_ptr<CCameraJob> job =
            doc.BeginJob(IDS_JOB_FACTORY_SET, IDS_JOB_FACTORY_WAITING);
        // The limit is checked before cancellation and before the next read. With 50 reads that
        // all return 1, the 51st pass returns StillBusy with reads = 50.
        for (;;) {
            if (result.reads == FACTORY_SET_MAX_READS) {
                result.outcome = Outcome::StillBusy;
                return result;
            }
            // Cancellation is only looked at once a read has been made, and only when a job
            // exists.
            if (job && result.reads > 0 && job->CancelRequested()) {
                doc.SetStatusNote(FormatString(
                    LoadString(IDS_FACTORY_SET_STOPPED),
                    {std::to_string(result.reads), std::to_string(FACTORY_SET_MAX_READS)}));
                result.outcome = Outcome::Cancelled;
                return result;
            }
            ++result.reads;
            if (job) {
                job->OnStep(result.reads, FACTORY_SET_MAX_READS,
                            std::string(LoadString(62286)));  // "FACTORY SETTING"
            }
            // Each pass refreshes the parameter from the camera and then tests the local copy; any
            // value other than 1 ends the wait.
            r = doc.UploadParam(FACTORY_SETTING_PARAM);
            if (r < 0) {
                result.outcome = Outcome::ReadFailed;
                result.code = r;
                return result;
            }
            if (doc.GetParam(FACTORY_SETTING_PARAM) != 1) {
                break;
            }
        }
    }
    // The wait's job has already been destroyed at the closing brace, so the two jobs never
    // overlap.
    const std::unique_ptr<CCameraJob> job = doc.BeginJob(IDS_JOB_FACTORY_SET, IDS_JOB_READING);
    r = doc.UploadAll();
    // Only a positive result counts as success. Zero becomes ReadBackFailed with code 0, and a
    // cancel also reports code 0.
    if (r > 0) {
        doc.UpdateAllViews();
        return result;
    }
    result.outcome = r == JOB_CANCELLED ? Outcome::Cancelled : Outcome::ReadBackFailed;
    result.code = r == JOB_CANCELLED ? 0 : r;
    return result;
}

// ---- CHECK --------------------------------------------------------------------------------

std::string MismatchList(const CFactoryDocument& doc)
{
    std::string list;
    // Compares indices 0 through CHECK_LAST_PARAM inclusive, skipping CHECK_SKIPPED_PARAMS. If
    // only 3 and 40 differ, the list is "3 40 " with a trailing space.
    for (int i = 0; i <= CHECK_LAST_PARAM; ++i) {
        if (std::ranges::find(CHECK_SKIPPED_PARAMS, i) != std::end(CHECK_SKIPPED_PARAMS)) {
            continue;
        }
        if (doc.GetParam(i) != doc.GetDefault(i)) {
            list += std::to_string(i) + ' ';
        }
    }
    return list;
}

CheckVerdict VerdictOf(const std::string& mismatches)
{
    // Both verdicts use font height 150. OK is green (50, 200, 50) with a fixed caption; NG is red
    // (200, 50, 50) with the mismatch list as its caption.
    if (mismatches.empty()) {
        return {"OK", "Check", 150, 50, 200, 50};
    }
    return {"NG", mismatches, 150, 200, 50, 50};
}

namespace {

// The text as a C string would hold it: it ends at its first zero byte.
std::string UpToZero(std::string s)
{
    // find gives npos when there is no zero byte, and the min turns that into size(), so nothing
    // is erased.
    s.erase(std::min(s.find('\0'), s.size()));
    return s;
}

}  // namespace

std::string DecodeModelName(std::span<const int> words)
{
    std::string name;
    // Reads at most MODEL_NAME_WORDS words, low byte first and then high. For example, 0x4241 adds
    // "AB". A word of 0x0043 adds "C" and ends the name, and a zero low byte ends it at once.
    for (const int w : words.first(std::min<size_t>(words.size(), MODEL_NAME_WORDS))) {
        const char low = static_cast<char>(w & 0xFF);
        if (low == 0) {
            break;
        }
        name += low;
        if ((w & ~0xFF) == 0) {
            break;  // a single character ends the name
        }
        name += static_cast<char>((w >> 8) & 0xFF);
    }
    // When bits above the low 16 are set, a zero high byte can be appended; cutting at the first
    // zero removes it and everything after it.
    return UpToZero(name);
}

std::string DecodeSerialNumber(std::span<const int> words)
{
    std::string serial;
    for (const int w : words.first(std::min<size_t>(words.size(), SERIAL_NUMBER_WORDS))) {
        // Each word is a piece of its own: a zero byte ends the piece, not the number.
        const char low = static_cast<char>(w & 0xFF);
        const char high = static_cast<char>((w >> 8) & 0xFF);
        // A zero low byte skips the whole word, high byte included. For example, {0x4241, 0x0000,
        // 0x0043} gives "ABC".
        if (low == 0) {
            continue;
        }
        serial += low;
        if (high != 0) {
            serial += high;
        }
    }
    return serial;
}

std::string CheckLogHeader()
{
    // "日時,機種名,シリアルNo." in Shift-JIS.
    static constexpr unsigned char kHeader[] = {0x93, 0xFA, 0x8E, 0x9E, 0x2C, 0x8B, 0x40, 0x8E,
                                                0xED, 0x96, 0xBC, 0x2C, 0x83, 0x56, 0x83, 0x8A,
                                                0x83, 0x41, 0x83, 0x8B, 0x4E, 0x6F, 0x2E};
    // The length comes from sizeof, because the table has no terminating zero.
    std::string header(reinterpret_cast<const char*>(kHeader), sizeof kHeader);
    return header + "\r\n";
}

std::string CheckLogLine(const std::tm& when, const std::string& model, const std::string& serial)
{
    char date[64];
    // %2d pads the month, day and year fields with spaces, not zeros, and the hour and minute are
    // unpadded, so five minutes past is written as ":5".
    std::snprintf(date, sizeof date, "%4d.%2d.%2d %d:%d,", when.tm_year + 1900, when.tm_mon + 1,
                  when.tm_mday, when.tm_hour, when.tm_min);
    // The line ends with a comma after the serial, then CR LF.
    return date + model + ',' + serial + ",\r\n";
}

CheckLogStatus AppendCheckLog(const std::string& path, const std::string& line, std::string& error)
{
    // The header is always built, but AppendCsvLog writes it only into an empty file.
    return AppendCsvLog(path, CheckLogHeader(), line, error);
}

namespace {

std::tm LocalTimeNow()
{
    return LocalTimeOf(std::time(nullptr));
}

}  // namespace

CheckResult CheckAgainstDefaults(CFactoryDocument& doc, CCheckVerdictWindow& window,
                                 const std::string& logPath, const std::function<std::tm()>& now)
{
    using Outcome = CheckResult::Outcome;
    CheckResult result;
    {
        // The block ends the reading job before the views are redrawn and the verdict is shown.
        const std::unique_ptr<CCameraJob> job = doc.BeginJob(IDS_JOB_CHECK, IDS_JOB_READING);
        const int r = doc.UploadAll();
        // Tested before the general failure test, so a cancel gets its own status note instead of
        // ReadFailed.
        if (r == JOB_CANCELLED) {
            doc.SetStatusNote(std::string(LoadString(IDS_CHECK_STOPPED)));
            result.outcome = Outcome::Cancelled;
            return result;
        }
        if (r <= 0) {
            result.outcome = Outcome::ReadFailed;
            result.code = r;
            return result;
        }
    }
    doc.UpdateAllViews();
    result.mismatches = MismatchList(doc);
    // ShowVerdict returns only once the operator has closed the window, so any logging happens
    // after that.
    window.ShowVerdict(VerdictOf(result.mismatches));
    if (!result.mismatches.empty()) {
        result.outcome = Outcome::Failed;
        return result;
    }

    // The words come from the local copy filled by the read-all above; nothing is read from the
    // camera again.
    int model[MODEL_NAME_WORDS];
    for (int i = 0; i < MODEL_NAME_WORDS; ++i) {
        model[i] = doc.GetParam(MODEL_NAME_FIRST + i);
    }
    int serial[SERIAL_NUMBER_WORDS];
    for (int i = 0; i < SERIAL_NUMBER_WORDS; ++i) {
        serial[i] = doc.GetParam(SERIAL_NUMBER_FIRST + i);
    }
    // An empty now falls back to the local clock.
    const std::string line = CheckLogLine(now ? now() : LocalTimeNow(), DecodeModelName(model),
                                          DecodeSerialNumber(serial));
    std::string error;
    // Written leaves the outcome as Passed.
    switch (AppendCheckLog(logPath, line, error)) {
        case CheckLogStatus::Written:
            break;
        case CheckLogStatus::NotOpened: {
            const std::string name = CsvLogFileName(logPath);
            // Any failure to open gets this message, which names only the part of the path after
            // the last backslash.
            TheUserInterface().MessageBox(name + " is opend. Please close " + name,
                                          CHECK_LOG_CAPTION, CUserInterface::Icon::None);
            result.outcome = Outcome::LogNotOpened;
            break;
        }
        case CheckLogStatus::NotWritten:
            TheUserInterface().MessageBox(
                FormatString(LoadString(IDS_CHECK_LOG_NOT_WRITTEN), {logPath, error}),
                CHECK_LOG_CAPTION, CUserInterface::Icon::Exclamation);
            result.outcome = Outcome::LogNotWritten;
            break;
    }
    return result;
}

// ---- The settings document ----------------------------------------------------------------

int CTalvoDocFactory::SendParam(int index, int value)
{
    return m_doc.SendParam(index, value);
}

int CTalvoDocFactory::UploadParam(int index)
{
    return m_doc.UploadParam(index);
}

int CTalvoDocFactory::UploadAll()
{
    return m_doc.UploadAll();
}

int CTalvoDocFactory::GetParam(int index) const
{
    return m_doc.GetParam(index);
}

int CTalvoDocFactory::GetDefault(int index) const
{
    // Defaults come from the settings object held by the document rather than from the document
    // itself.
    return m_doc.Data().GetDefault(index, 1);
}

void CTalvoDocFactory::UpdateAllViews()
{
    // Redraws through the user interface, not through the wrapped document.
    TheUserInterface().UpdateAllViews();
}

std::unique_ptr<CCameraJob> CTalvoDocFactory::BeginJob(unsigned headingId, unsigned stepFormatId)
{
    // The heading is loaded as text here, while the step format is passed on as its string id.
    return std::make_unique<CUserJob>(m_doc.Data(), std::string(LoadString(headingId)),
                                      stepFormatId);
}

void CTalvoDocFactory::SetStatusNote(const std::string& text)
{
    TheUserInterface().SetStatusNote(text);
}
