#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "link/CameraJob.h"
#include "tools/CsvLog.h"

class CTalvoDoc;

// FACTORY SET and CHECK of the panel without a window: the camera returns to its factory
// settings, or the camera's settings are compared with the table's defaults and a pass is
// logged. The panel and the command-line tool run these and show what they are told to.

// Parameters involved.
inline constexpr int FACTORY_SETTING_PARAM = 45;
inline constexpr int FACTORY_SET_MAX_READS = 50;
inline constexpr int CHECK_LAST_PARAM = 52;              // user parameters 0..52 are compared...
inline constexpr int CHECK_SKIPPED_PARAMS[] = {12, 13};  // ...but the two adjustment gains
inline constexpr int MODEL_NAME_FIRST = 68;              // 68..75
inline constexpr int MODEL_NAME_WORDS = 8;
inline constexpr int SERIAL_NUMBER_FIRST = 76;  // 76..79
inline constexpr int SERIAL_NUMBER_WORDS = 4;

// The log of passed checks, in the working directory.
inline constexpr const char* CHECK_LOG_FILE = "./VELANCAM_Check.csv";
inline constexpr const char* CHECK_LOG_CAPTION = "Serial Number";

// What both need of the settings document. Reads and writes tell the operator of failures
// themselves, as the document does.
class CFactoryDocument {
public:
    virtual ~CFactoryDocument() = default;

    virtual int SendParam(int index, int value) = 0;
    virtual int UploadParam(int index) = 0;
    virtual int UploadAll() = 0;
    virtual int GetParam(int index) const = 0;
    // The table's default in camera units.
    virtual int GetDefault(int index) const = 0;
    virtual void UpdateAllViews() = 0;
    // Begins camera work the operator follows (heading and step format are string ids); it
    // ends when the object is destroyed.
    virtual std::unique_ptr<CCameraJob> BeginJob(unsigned headingId, unsigned stepFormatId) = 0;
    // A text that stays in the status bar: how far stopped work got.
    virtual void SetStatusNote(const std::string& text) = 0;
};

// ---- FACTORY SET --------------------------------------------------------------------------

struct FactorySetResult {
    enum class Outcome {
        Done,            // the camera reported completion and everything was read back
        WriteFailed,     // the request was not accepted; code holds the result
        ReadFailed,      // a read of FACTORY SETTING failed; code holds the result
        ReadBackFailed,  // completion reported, but the final read-all failed; no redraw
        StillBusy,       // every one of the reads still gave 1: given up without a message
        Cancelled,       // the operator stopped the wait between two reads
    };
    Outcome outcome = Outcome::Done;
    int code = 0;   // the failing result, negative; 0 otherwise
    int reads = 0;  // reads of FACTORY SETTING made
};

FactorySetResult FactorySet(CFactoryDocument& doc);

// ---- CHECK --------------------------------------------------------------------------------

// How the verdict window shows a result.
struct CheckVerdict {
    std::string text;
    std::string caption;
    int fontHeight = -13;
    int red = 0;
    int green = 0;
    int blue = 0;
};

// Where the verdict is shown; returns when the operator has closed it.
class CCheckVerdictWindow {
public:
    virtual ~CCheckVerdictWindow() = default;
    virtual void ShowVerdict(const CheckVerdict& verdict) = 0;
};

// The indices that differ from their defaults, each as "%d " ("" when all match).
std::string MismatchList(const CFactoryDocument& doc);
CheckVerdict VerdictOf(const std::string& mismatches);

// The camera's names as the log holds them, from the information words.
std::string DecodeModelName(std::span<const int> words);
std::string DecodeSerialNumber(std::span<const int> words);

// The log's bytes: the header line, and the line of one passed check (date, model, serial).
std::string CheckLogHeader();
std::string CheckLogLine(const std::tm& when, const std::string& model, const std::string& serial);

using CheckLogStatus = CsvLogStatus;
// Appends `line` to the log at `path`, with the header first into an empty file. The file is
// created if missing, never truncated, and never left with part of a line. On failure `error`
// gives the system's reason.
CheckLogStatus AppendCheckLog(const std::string& path, const std::string& line, std::string& error);

struct CheckResult {
    enum class Outcome {
        Passed,      // OK shown, line logged
        Failed,      // NG shown (mismatches), nothing logged
        ReadFailed,  // read-all failed: no verdict, nothing logged; code holds the result
        Cancelled,   // the operator stopped the read-all: no verdict, nothing logged
        LogNotOpened,
        LogNotWritten,
    };
    Outcome outcome = Outcome::Passed;
    int code = 0;
    std::string mismatches;
};

// The whole CHECK: read, redraw, compare, show the verdict, log a pass in `logPath`. The
// operator is told of a log that cannot be opened or written.
CheckResult CheckAgainstDefaults(CFactoryDocument& doc, CCheckVerdictWindow& window,
                                 const std::string& logPath = CHECK_LOG_FILE,
                                 const std::function<std::tm()>& now = {});

// ---- The settings document ----------------------------------------------------------------

// The document as the panel and the command-line tool have it: the settings object's defaults,
// jobs on its port, views and notes through the user interface.
class CTalvoDocFactory : public CFactoryDocument {
public:
    explicit CTalvoDocFactory(CTalvoDoc& doc) : m_doc(doc) {}

    int SendParam(int index, int value) override;
    int UploadParam(int index) override;
    int UploadAll() override;
    int GetParam(int index) const override;
    int GetDefault(int index) const override;
    void UpdateAllViews() override;
    std::unique_ptr<CCameraJob> BeginJob(unsigned headingId, unsigned stepFormatId) override;
    void SetStatusNote(const std::string& text) override;

private:
    CTalvoDoc& m_doc;
};
