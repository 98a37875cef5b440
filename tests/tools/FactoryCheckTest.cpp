/*
 * Tests the factory reset and the check of camera parameters against their defaults, both driven
 * through a fake document. FakeFactoryDoc starts every parameter at its default, records and
 * stores writes, and makes the factory-setting parameter read 1 for busyReads reads and 0 after;
 * each result code can be forced to fail. CheckTest runs the check with a fixed clock and a log in
 * a temporary folder, recording the verdict window and message boxes, so the CSV log can be
 * compared byte for byte. The last tests cover the pure helpers that format a log line and decode
 * name and serial words.
 */
#include "tools/FactoryCheck.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include <array>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "model/ParamStore.h"
#include "model/TempDir.h"
#include "support/LocalTime.h"
#include "support/RecordingUi.h"
#include "tools/CsvLog.h"

namespace {

// A document whose camera sits at its factory state unless told otherwise.
class FakeFactoryDoc : public CFactoryDocument {
public:
    // Every parameter starts at GetDefault(i, 1), so a fresh document matches its defaults and the
    // check passes unless a test changes values.
    FakeFactoryDoc()
    {
        for (int i = 0; i < PARAM_COUNT; ++i) {
            values[i] = table.GetDefault(i, 1);
        }
    }

    // Each attempt is recorded; a negative sendResult leaves the stored value unchanged.
    int SendParam(int index, int value) override
    {
        sends.push_back({index, value});
        if (sendResult >= 0) {
            values[index] = value;
        }
        return sendResult;
    }
    // Each read is counted, and only the factory-setting parameter's value follows the count. With
    // busyReads 3, reads one to three give 1 and the fourth gives 0.
    int UploadParam(int index) override
    {
        ++reads[index];
        if (index == FACTORY_SETTING_PARAM) {
            values[index] = reads[index] >= busyReads + 1 ? 0 : 1;
        }
        return uploadResult;
    }
    int UploadAll() override
    {
        ++readAlls;
        return uploadAllResult;
    }
    int GetParam(int index) const override { return values[index]; }
    int GetDefault(int index) const override { return table.GetDefault(index, 1); }
    void UpdateAllViews() override { ++redraws; }
    // Both arguments are ignored; the job's cancel check reads the document's read count.
    std::unique_ptr<CCameraJob> BeginJob(unsigned, unsigned) override
    {
        return std::make_unique<Job>(*this);
    }
    void SetStatusNote(const std::string& text) override { notes.push_back(text); }

    struct Job : CCameraJob {
        explicit Job(FakeFactoryDoc& d) : doc(d) {}
        // Cancel is requested once the factory-setting parameter has been read cancelAfterReads
        // times, so with 7 the wait ends after the seventh read.
        bool CancelRequested() override
        {
            return doc.reads[FACTORY_SETTING_PARAM] >= doc.cancelAfterReads;
        }
        FakeFactoryDoc& doc;
    };

    CParamStore table;
    std::array<int, PARAM_COUNT> values{};
    std::vector<std::pair<int, int>> sends;
    std::map<int, int> reads;
    int readAlls = 0;
    int redraws = 0;
    std::vector<std::string> notes;
    int busyReads = 3;  // FACTORY SETTING reads 1 this many times, then 0
    // Never reached by the default 50-read wait, so no run is cancelled unless a test lowers it.
    int cancelAfterReads = 1 << 30;
    // These defaults are the success results; the failure cases override one at a time.
    int sendResult = 1;
    int uploadResult = 0;
    int uploadAllResult = 1;
};

class RecordingVerdict : public CCheckVerdictWindow {
public:
    void ShowVerdict(const CheckVerdict& v) override { shown.push_back(v); }
    std::vector<CheckVerdict> shown;
};

// Reads the whole file in binary mode, so CR LF endings are compared exactly.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The first line a new log is expected to start with, compared as raw bytes and ending in CR LF.
const std::string kHeader =
    "\x93\xFA\x8E\x9E,\x8B\x40\x8E\xED\x96\xBC,\x83\x56\x83\x8A\x83\x41\x83\x8BNo.\r\n";

}  // namespace

// ---- FACTORY SET --------------------------------------------------------------------------

TEST(FactorySetTest, WaitsForTheCameraThenReadsEverythingBackAndRedraws)
{
    RecordingUi ui;
    FakeFactoryDoc doc;
    const FactorySetResult r = FactorySet(doc);
    EXPECT_EQ(r.outcome, FactorySetResult::Outcome::Done);
    // A single write of 1 to parameter 45 starts the reset. Polling then reads 45 until it returns
    // 0, four reads with busyReads 3, followed by one read-all and one redraw.
    EXPECT_EQ(doc.sends, (std::vector<std::pair<int, int>>{{45, 1}}));
    EXPECT_EQ(doc.reads[45], 4);  // three times 1, then 0
    EXPECT_EQ(doc.readAlls, 1);
    EXPECT_EQ(doc.redraws, 1);
}

TEST(FactorySetTest, CameraStuckAtOneGetsExactlyFiftyReadsAndNothingElse)
{
    RecordingUi ui;
    FakeFactoryDoc doc;
    doc.busyReads = 1000;
    const FactorySetResult r = FactorySet(doc);
    EXPECT_EQ(r.outcome, FactorySetResult::Outcome::StillBusy);
    // The wait gives up after exactly 50 reads and reports them in r.reads. It reads nothing back,
    // and StillBusy comes with no box and no note.
    EXPECT_EQ(doc.reads[45], 50);
    EXPECT_EQ(r.reads, 50);
    EXPECT_EQ(doc.readAlls, 0);
    EXPECT_EQ(doc.redraws, 0);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_TRUE(doc.notes.empty());
}

TEST(FactorySetTest, StopsAtTheFirstFailure)
{
    struct Case {
        const char* what;
        int sendResult, uploadResult, uploadAllResult;
        FactorySetResult::Outcome outcome;
        int reads, readAlls;
    };
    using O = FactorySetResult::Outcome;
    // A refused write stops before any polling. A failed read stops at the first poll. A failed
    // read-back comes after the four polls and one read-all. In each case the negative code is
    // passed out in r.code and nothing is redrawn.
    const Case cases[] = {
        {"write refused", -9, 0, 1, O::WriteFailed, 0, 0},
        {"read fails", 1, -5, 1, O::ReadFailed, 1, 0},
        {"read-back fails", 1, 0, -5, O::ReadBackFailed, 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeFactoryDoc doc;
        doc.sendResult = c.sendResult;
        doc.uploadResult = c.uploadResult;
        doc.uploadAllResult = c.uploadAllResult;
        const FactorySetResult r = FactorySet(doc);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_LT(r.code, 0);
        EXPECT_EQ(doc.reads[45], c.reads);
        EXPECT_EQ(doc.readAlls, c.readAlls);
        EXPECT_EQ(doc.redraws, 0);
    }
}

TEST(FactorySetTest, OperatorStopsTheWaitBetweenTwoReads)
{
    FakeFactoryDoc doc;
    doc.busyReads = 1000;
    // Cancel is checked between reads, so the seventh read happens and the wait then ends; the
    // note counts the reads done out of the 50 allowed.
    doc.cancelAfterReads = 7;
    const FactorySetResult r = FactorySet(doc);
    EXPECT_EQ(r.outcome, FactorySetResult::Outcome::Cancelled);
    EXPECT_EQ(doc.reads[45], 7);
    EXPECT_EQ(doc.readAlls, 0);
    ASSERT_EQ(doc.notes.size(), 1u);
    EXPECT_NE(doc.notes[0].find("7 of 50"), std::string::npos) << doc.notes[0];
}

// ---- CHECK --------------------------------------------------------------------------------

class CheckTest : public ::testing::Test {
protected:
    CheckResult Run()
    {
        // A fixed clock makes the time field of the log line predictable.
        return CheckAgainstDefaults(doc, verdict, log, [] { return When(2013, 12, 7, 9, 5); });
    }

    RecordingUi ui;
    TempDir dir;
    std::string log = dir.File("VELANCAM_Check.csv");
    FakeFactoryDoc doc;
    RecordingVerdict verdict;
};

TEST_F(CheckTest, VerdictAgainstTheDefaults)
{
    struct Case {
        const char* what;
        std::map<int, int> changes;
        std::string mismatches;
    };
    // The mismatch list holds the differing indices in ascending order, each followed by a space.
    // The cases show 0, 8, 11, 14 and 52 compared, while 12, 13, 53, 60, 81 and 82 are not.
    const Case cases[] = {
        {"factory state", {}, ""},
        {"trigger mode 1, data bit 2", {{0, 1}, {8, 2}}, "0 8 "},
        {"adjustment gains", {{12, 77}, {13, 99}}, ""},
        {"beyond the user parameters", {{53, 1}, {60, 5}, {81, 9}, {82, 3}}, ""},
        {"first and last compared", {{52, 1}, {11, 5}, {14, 1}}, "11 14 52 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeFactoryDoc fresh;
        for (auto [index, value] : c.changes) {
            // Changes are offsets from the default, so each listed index really differs from it.
            fresh.values[index] = fresh.GetDefault(index) + value;
        }
        RecordingVerdict shown;
        // The log is removed before each case, so a passing case creates it anew with its header.
        std::remove(log.c_str());
        const CheckResult r = CheckAgainstDefaults(fresh, shown, log);
        EXPECT_EQ(r.mismatches, c.mismatches);
        EXPECT_EQ(fresh.redraws, 1);
        ASSERT_EQ(shown.shown.size(), 1u);
        const CheckVerdict& v = shown.shown[0];
        EXPECT_EQ(v.fontHeight, 150);
        if (c.mismatches.empty()) {
            EXPECT_EQ(r.outcome, CheckResult::Outcome::Passed);
            EXPECT_EQ(v.text, "OK");
            EXPECT_EQ(v.caption, "Check");
            EXPECT_EQ((std::array{v.red, v.green, v.blue}), (std::array{50, 200, 50}));
            EXPECT_EQ(ReadAll(log).substr(0, kHeader.size()), kHeader);
        } else {
            EXPECT_EQ(r.outcome, CheckResult::Outcome::Failed);
            EXPECT_EQ(v.text, "NG");
            EXPECT_EQ(v.caption, c.mismatches);
            EXPECT_EQ((std::array{v.red, v.green, v.blue}), (std::array{200, 50, 50}));
            // NG writes nothing, so the file removed above is still absent.
            struct stat st {};
            EXPECT_NE(stat(log.c_str(), &st), 0) << "nothing is logged for NG";
        }
    }
}

TEST_F(CheckTest, FailedReadShowsNoVerdictAndLogsNothing)
{
    // A read-all failure ends the check before any verdict, redraw or log.
    doc.uploadAllResult = -4;
    EXPECT_EQ(Run().outcome, CheckResult::Outcome::ReadFailed);
    EXPECT_TRUE(verdict.shown.empty());
    EXPECT_EQ(doc.redraws, 0);
    struct stat st {};
    EXPECT_NE(stat(log.c_str(), &st), 0);
}

TEST_F(CheckTest, LogGetsHeaderOnceThenAppendedLines)
{
    // Words pack two characters, low byte first: 'V' | 'E' << 8 gives VE. Word 69 has a zero high
    // byte, which ends the name at VEL, so word 70 is never used. The serial from word 76 gives
    // 12, 3, nothing for the zero word 78, then 45, which makes 12345.
    doc.values[68] = 'V' | 'E' << 8;
    doc.values[69] = 'L';  // one character ends the name
    doc.values[70] = 'X' | 'X' << 8;
    doc.values[76] = '1' | '2' << 8;
    doc.values[77] = '3';
    doc.values[78] = 0;
    doc.values[79] = '4' | '5' << 8;
    ASSERT_EQ(Run().outcome, CheckResult::Outcome::Passed);
    ASSERT_EQ(Run().outcome, CheckResult::Outcome::Passed);
    // The second run appends its line without writing a second header.
    const std::string line = "2013.12. 7 9:5,VEL,12345,\r\n";
    EXPECT_EQ(ReadAll(log), kHeader + line + line);
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(CheckTest, ExistingLogKeepsItsBytesAndGetsNoHeader)
{
    const std::string before = "written by hand\n";  // not even ending in CR LF
    std::ofstream(log, std::ios::binary) << before;
    ASSERT_EQ(Run().outcome, CheckResult::Outcome::Passed);
    // The line is appended right after the existing bytes, with no header and no added line break;
    // name and serial come out empty for this document's values.
    EXPECT_EQ(ReadAll(log), before + "2013.12. 7 9:5,,,\r\n");
}

TEST_F(CheckTest, UnopenableLogIsReportedAfterTheVerdict)
{
    struct Case {
        const char* what;
        std::string path;
    };
    std::filesystem::create_directory(dir.File("folder"));
    std::vector<Case> cases = {
        {"missing folder", dir.File("none/VELANCAM_Check.csv")},
        {"a folder", dir.File("folder")},
    };
#if !defined(_WIN32)
    // A FIFO without a reader would block a plain open for writing; the case expects it to be
    // refused at once.
    mkfifo(dir.File("fifo").c_str(), 0600);
    cases.push_back({"a FIFO: refused without waiting", dir.File("fifo")});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The message names the log as the part after the last backslash: all of it on
        // Linux, the file's own name on Windows.
        const std::string name = CsvLogFileName(c.path);
        ui.boxes.clear();
        verdict.shown.clear();
        const CheckResult r = CheckAgainstDefaults(doc, verdict, c.path);
        EXPECT_EQ(r.outcome, CheckResult::Outcome::LogNotOpened);
        // The verdict is still shown once, before the box about the log.
        EXPECT_EQ(verdict.shown.size(), 1u);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text, name + " is opend. Please close " + name);
        EXPECT_EQ(ui.boxes[0].caption, "Serial Number");
    }
}

#if !defined(_WIN32)
// POSIX only: a full disk is played with a file size limit (setrlimit).
TEST_F(CheckTest, FullDiskLeavesNoPartOfTheLine)
{
    // The log already holds a header and one line; the limit set below lets it grow by five bytes
    // only, fewer than a whole line.
    const std::string before = kHeader + "2013.12. 6 8:0,A,B,\r\n";
    std::ofstream(log, std::ios::binary) << before;
    // The file may grow by a few bytes only, as on a disk that fills up in the middle.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = before.size() + 5;
    setrlimit(RLIMIT_FSIZE, &small);
    const CheckResult r = Run();
    // The limit and the handler are restored before any expectation, so a failing check cannot
    // leave them changed for later tests.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(r.outcome, CheckResult::Outcome::LogNotWritten);
    // The file keeps exactly its earlier bytes; the five bytes that would have fit were not left
    // behind.
    EXPECT_EQ(ReadAll(log), before);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_NE(ui.boxes[0].text.find(log + " could not be written"), std::string::npos)
        << ui.boxes[0].text;
    EXPECT_EQ(ui.boxes[0].caption, "Serial Number");
}
#endif

TEST(CheckLogTest, LineFields)
{
    // The month and day are padded to two characters with a space, and the hour and minute are not
    // padded. Then come name, serial and a trailing comma before CR LF.
    EXPECT_EQ(CheckLogLine(When(2013, 12, 7, 9, 5), "NAME", "SERIAL"),
              "2013.12. 7 9:5,NAME,SERIAL,\r\n");
    // An empty name and serial still leave their fields, so every line has three commas.
    EXPECT_EQ(CheckLogLine(When(2026, 1, 31, 23, 59), "", ""), "2026. 1.31 23:59,,,\r\n");
}

TEST(CheckLogTest, NameAndSerialDecoding)
{
    struct Case {
        const char* what;
        std::vector<int> words;
        std::string model;
        std::string serial;
    };
    // The model name takes the low byte then the high byte of each word and stops at the first
    // zero byte. The serial uses the first four words: a zero low byte drops the whole word
    // (0x3300 adds nothing), and a zero high byte drops just that byte. Bits above the low 16 are
    // ignored, so 0x10041 reads as A followed by a zero byte.
    const Case cases[] = {
        {"two characters a word",
         {0x4241, 0x4443, 0x4645, 0x4847, 0x4A49, 0x4C4B, 0x4E4D, 0x504F},
         "ABCDEFGHIJKLMNOP",
         "ABCDEFGH"},
        {"first word's low byte zero", {0x4100, 0x4443}, "", "CD"},
        {"a word with only a low byte", {0x4241, 0x0043, 0x4544}, "ABC", "ABCDE"},
        {"zero high byte among higher bits", {0x10041, 0x4342}, "A", "ABC"},
        {"zero low byte mid-serial", {0x3231, 0x3300, 0x3534, 0x0036}, "12", "12456"},
        {"all zero", {0, 0, 0, 0}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DecodeModelName(c.words), c.model);
        EXPECT_EQ(DecodeSerialNumber(c.words), c.serial);
    }
}
