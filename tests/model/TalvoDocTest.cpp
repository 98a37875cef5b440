/*
 * Tests the settings document against the camera-line fixture: saving writes a settings file of
 * exactly 360 bytes, opening takes the file's bulk rows and sends them to the camera, and refused
 * or unreadable files leave values, camera traffic and document state as they were. Each test gets
 * a fresh fixture with its own temporary folder and a CTalvoDoc built over the fixture's settings
 * object `data`, so what the document loads or reads is checked straight on `data`. Message boxes,
 * progress steps, notes and view refreshes are observed through `ui`, and traffic to the camera
 * through `line` and Messages(). Tests that never call Connect() run with no port open.
 */
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "model/CameraOnLine.h"
#include "model/SettingsFile.h"
#include "model/TalvoDoc.h"
#include "model/TempDir.h"

namespace {

// The fixture takes the name of the class under test; tests reach the document as `doc` and its
// values as `data`.
class TalvoDoc : public CameraOnLine {
protected:
    // A settings file whose every value differs from the defaults and from the camera's.
    static SettingsValues FileValues()
    {
        // Zero-initialised, then row i gets 1000 + i, so row 7 holds 1007; no row can equal the 40
        // + i that StoreFactoryValues gives, so a value taken from the file is told apart from one
        // left in place.
        SettingsValues v{};
        for (int i = 0; i < PARAM_COUNT; ++i) {
            v[i] = 1000 + i;
        }
        // Row 3 carries a negative value, so the encoding and the load also handle a signed value.
        v[3] = -5;
        return v;
    }

    // Gives the rows a file never sets values of their own, as a camera read would.
    void StoreFactoryValues()
    {
        for (int i = 0; i < PARAM_COUNT; ++i) {
            // Only rows without PF_BULK are set, as opening a file replaces the bulk rows; a
            // non-bulk row 10 would hold 50.
            if (!(g_paramTable[i].flags & PF_BULK)) {
                data.SetValue(i, 40 + i, 0);
            }
        }
    }

    TempDir dir;
    // Declared after dir, so the document is destroyed before the folder and its files are
    // removed.
    CTalvoDoc doc{data};
};

TEST_F(TalvoDoc, SavingAfterStartUpStoresTheTableDefaults)
{
    const std::string path = dir.File("start.qx");
    // Marked modified first, so the test sees the save clear the flag.
    doc.SetModifiedFlag();
    ASSERT_TRUE(doc.SaveDocument(path));

    const std::vector<uint8_t> bytes = FileBytes(path);
    // Nothing was loaded, so the file holds each row's table default, and its size is fixed
    // whatever the values are.
    EXPECT_EQ(bytes.size(), 360u);
    const DecodedSettings saved = DecodeSettings(bytes.data(), bytes.size());
    ASSERT_EQ(saved.status, DecodedSettings::Ok);
    for (int i = 0; i < PARAM_COUNT; ++i) {
        EXPECT_EQ(saved.values[i], g_paramTable[i].defaultValue) << i;
    }
    EXPECT_EQ(doc.GetPathName(), path);
    EXPECT_FALSE(doc.IsModified());
    // A save that succeeds shows no message box.
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(TalvoDoc, SaveReplacesAnExistingFile)
{
    const std::string path = dir.File("line.qx");
    // A 1000-byte file is already in place; the 360-byte result shows the old content is cut off
    // rather than partly overwritten.
    PutFile(path, std::vector<uint8_t>(1000, 0x5A));
    // Row 60 gets a value it would not have by default, and row 5 a negative one; both must come
    // back as they were set.
    data.SetValue(60, 0x4E4F, 0);
    data.SetValue(5, -3, 0);

    ASSERT_TRUE(doc.SaveDocument(path));
    const std::vector<uint8_t> bytes = FileBytes(path);
    ASSERT_EQ(bytes.size(), 360u);
    const DecodedSettings saved = DecodeSettings(bytes.data(), bytes.size());
    EXPECT_EQ(saved.values[60], 0x4E4F);  // every row is stored, not only the bulk ones
    EXPECT_EQ(saved.values[5], -3);
    // Only the target file is left in the folder, so the save leaves no temporary or backup file
    // behind.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"line.qx"});
}

TEST_F(TalvoDoc, SaveThatCannotBeWrittenKeepsTheDocument)
{
    const std::string old = dir.File("old.qx");
    // A first save gives the document a path name, which a failed save must not replace.
    ASSERT_TRUE(doc.SaveDocument(old));
    doc.SetModifiedFlag();

    // The folder "missing" does not exist, so the file cannot be created: one box tells the
    // operator, and path, modified flag and folder contents stay as they were.
    EXPECT_FALSE(doc.SaveDocument(dir.File("missing/new.qx")));
    EXPECT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(doc.GetPathName(), old);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"old.qx"});
}

TEST_F(TalvoDoc, LoadingTakesTheBulkValuesAndSendsThem)
{
    Connect();
    StoreFactoryValues();
    // Values before loading, with every non-bulk row at 40 + i.
    const Values before = Stored();
    const std::string path = dir.File("line 3.qx");
    PutFile(path, EncodeSettings(FileValues()));
    doc.SetModifiedFlag();

    // Starts at -99 so the test sees OpenDocument overwrite it; 0 means every bulk row was sent.
    int sent = -99;
    EXPECT_EQ(doc.OpenDocument(path, &sent), CTalvoDoc::OpenResult::Opened);
    EXPECT_EQ(sent, 0);
    std::vector<std::string> expected;
    for (int i = 0; i < PARAM_COUNT; ++i) {
        const bool bulk = g_paramTable[i].flags & PF_BULK;
        // Camera information and adjustment values stay, though the file carries them.
        EXPECT_EQ(data.GetValue(i, 0), bulk ? FileValues()[i] : before[i]) << i;
        if (bulk) {
            // Each bulk row is written to the camera in table order, one message per row, and 53
            // rows carry PF_BULK.
            expected.push_back(WriteText(i, FileValues()[i]));
        }
    }
    EXPECT_EQ(Messages(), expected);
    EXPECT_EQ(expected.size(), 53u);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetPathName(), path);
    // The views are refreshed exactly once after the load.
    EXPECT_EQ(ui.viewUpdates, 1);
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(TalvoDoc, LoadingWithTheCameraAwayStillOpensTheFile)
{
    const std::string path = dir.File("line.qx");
    PutFile(path, EncodeSettings(FileValues()));

    int sent = 0;
    EXPECT_EQ(doc.OpenDocument(path, &sent), CTalvoDoc::OpenResult::Opened);
    // No port is open, so sending fails with a negative result and one box, yet the file's values
    // are kept, its path taken and the flag cleared.
    EXPECT_LT(sent, 0);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "ERROR - Communication port not opened.");
    EXPECT_EQ(data.GetValue(0, 0), FileValues()[0]);
    EXPECT_EQ(doc.GetPathName(), path);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(ui.viewUpdates, 1);
}

TEST_F(TalvoDoc, HeaderMismatchChangesNothingButOpensTheFile)
{
    Connect();
    StoreFactoryValues();
    const Values before = Stored();
    std::vector<uint8_t> bytes = EncodeSettings(FileValues());
    // One changed header byte makes the file another kind: nothing of it is stored or sent, but
    // the document still takes its path, clears the modified flag and refreshes the views once.
    bytes[23] = '1';  // "TALVOX Data Version1.01"
    const std::string path = dir.File("other.qx");
    PutFile(path, bytes);
    doc.SetModifiedFlag();

    EXPECT_EQ(doc.OpenDocument(path), CTalvoDoc::OpenResult::Mismatch);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text,
              "File type mismatch.\nFile \"other.qx\" does not contain data for  VELANCAM-SX "
              "apprication.");
    EXPECT_EQ(ui.boxes[0].caption, " VELANCAM-SX");
    EXPECT_EQ(ui.boxes[0].buttons, CUserInterface::Buttons::Ok);
    EXPECT_EQ(Stored(), before);
    EXPECT_TRUE(line.Events().empty());
    EXPECT_EQ(doc.GetPathName(), path);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(ui.viewUpdates, 1);
}

// Nothing in a file that cannot be read whole is taken: values, camera and document stay.
// A file too large to be a settings file is refused, even one that starts like one.
TEST_F(TalvoDoc, UnreadableFilesAreNotOpened)
{
    Connect();
    const std::string old = dir.File("old.qx");
    ASSERT_TRUE(doc.SaveDocument(old));
    const std::vector<uint8_t> good = EncodeSettings(FileValues());
    const std::string path = dir.File("cut.qx");
    // Each case names the expected result and the text of the single box the operator sees.
    struct Case {
        const char* name;
        bool exists;
        std::vector<uint8_t> bytes;
        uintmax_t size;  // grown to this many bytes, if larger
        CTalvoDoc::OpenResult result;
        std::string text;  // what the operator is told
    };
    const auto failed = CTalvoDoc::OpenResult::Failed;
    // Only the missing file gives Unreadable; a file that exists but is empty, ends within the
    // header, is one byte short of 360 bytes or is larger than SETTINGS_READ_LIMIT gives Failed.
    const std::vector<Case> cases = {
        {"missing",
         false,
         {},
         0,
         CTalvoDoc::OpenResult::Unreadable,
         "Cannot open the settings file \"" + path + "\".\nThe file does not exist."},
        {"empty", true, {}, 0, failed, "Unexpected file format."},
        {"within the header", true, std::vector<uint8_t>(good.begin(), good.begin() + 10), 0,
         failed, "Unexpected file format."},
        {"359 bytes", true, std::vector<uint8_t>(good.begin(), good.end() - 1), 0, failed,
         "Unexpected file format."},
        {"too large", true, good, SETTINGS_READ_LIMIT + 1, failed,
         "Cannot open the settings file \"" + path +
             "\".\nIt is too large to be a settings file, which has 360 bytes."},
    };
    for (const Case& c : cases) {
        // Removed first so each case starts without the file, which the "missing" case then leaves
        // absent.
        std::filesystem::remove(path);
        if (c.exists) {
            PutFile(path, c.bytes);
        }
        if (c.size > c.bytes.size()) {
            // resize_file pads the good bytes with zeros up to SETTINGS_READ_LIMIT + 1, so the
            // file starts with a valid header but is refused for its size.
            std::filesystem::resize_file(path, c.size);
        }
        // State is reset on every pass so no case can pass on what an earlier case left behind.
        StoreFactoryValues();
        const Values before = Stored();
        doc.SetModifiedFlag();
        ui.boxes.clear();
        ui.viewUpdates = 0;

        EXPECT_EQ(doc.OpenDocument(path), c.result) << c.name;
        ASSERT_EQ(ui.boxes.size(), 1u) << c.name;
        EXPECT_EQ(ui.boxes[0].text, c.text) << c.name;
        EXPECT_EQ(Stored(), before) << c.name;
        EXPECT_TRUE(line.Events().empty()) << c.name;
        // The path saved at the start is kept, as a file that is not read whole is never taken as
        // the document.
        EXPECT_EQ(doc.GetPathName(), old) << c.name;
        EXPECT_TRUE(doc.IsModified()) << c.name;
        EXPECT_EQ(ui.viewUpdates, 0) << c.name;
    }
}

// A file that cannot be read at all is named with the reason in plain words, and nothing
// waits on it: a FIFO with no writer is refused at once.
TEST_F(TalvoDoc, OpenFailuresNameTheFileAndTheReason)
{
    Connect();
    const std::string folder = dir.File("folder.qx");
    std::filesystem::create_directory(folder);
    const std::string plain = dir.File("plain.qx");
    PutFile(plain, EncodeSettings(FileValues()));

    struct Case {
        const char* name;
        std::string path;
        const char* reason;
    };
    constexpr const char* kNotAFile =
        "It is not an ordinary file but a device, a pipe or a socket.";
    std::vector<Case> cases = {
        {"missing", dir.File("missing.qx"), "The file does not exist."},
        {"missing folder", dir.File("gone/start.qx"), "The file does not exist."},
        {"folder", folder, "It is a folder, not a file."},
    };
#if defined(_WIN32)
    // Devices by their old names and in the device namespace; never opened.
    cases.push_back({"device", "NUL", kNotAFile});
    cases.push_back({"serial port", "\\\\.\\COM9", kNotAFile});
#else
    const std::string fifo = dir.File("fifo.qx");
    // The pipe has no writer, so a plain open for reading would block until one appears;
    // OpenDocument must refuse it without waiting.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::string locked = dir.File("locked.qx");
    PutFile(locked, EncodeSettings(FileValues()));
    // Mode 0 takes every permission away from the file.
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    const std::string loop = dir.File("loop.qx");
    // The link points at its own name in the same folder, so following it never ends and the
    // system reports a loop.
    std::filesystem::create_symlink("loop.qx", loop);
    // plain is an ordinary file, so a path that uses it as a folder cannot be opened; 300
    // characters exceed the usual 255-byte limit on one name.
    cases.insert(
        cases.end(),
        {
            {"through a file", plain + "/start.qx", "A part of its path is not a folder."},
            {"FIFO", fifo, kNotAFile},
            {"device", "/dev/null", kNotAFile},
            {"link loop", loop, "Its symbolic links lead round in a circle."},
            {"name too long", dir.File(std::string(300, 'n') + ".qx"), "Its name is too long."},
            {"no permission", locked, "You do not have permission to read it."},
        });
#endif
    for (const Case& c : cases) {
#if !defined(_WIN32)
        if (std::string(c.name) == "no permission" && geteuid() == 0) {
            continue;  // root reads it all the same
        }
#endif
        ui.boxes.clear();
        // Cleared each pass so Events() shows only what this open sent, which must be nothing.
        line.ClearEvents();
        EXPECT_EQ(doc.OpenDocument(c.path), CTalvoDoc::OpenResult::Unreadable) << c.name;
        ASSERT_EQ(ui.boxes.size(), 1u) << c.name;
        EXPECT_EQ(ui.boxes[0].text,
                  "Cannot open the settings file \"" + c.path + "\".\n" + c.reason)
            << c.name;
        // Each box carries the application name as its caption.
        EXPECT_EQ(ui.boxes[0].caption, " VELANCAM-SX") << c.name;
        EXPECT_TRUE(line.Events().empty()) << c.name;
    }
}

// Whether the values are the camera's: set by the transfers of every setting that end well,
// cleared by those that do not and by a refused file, left alone by everything else. Each
// case starts from both states, so "left alone" is told apart from "set".
TEST_F(TalvoDoc, WhetherTheValuesAreTheCameras)
{
    Connect();
    const std::vector<uint8_t> goodBytes = EncodeSettings(FileValues());
    const std::string good = dir.File("good.qx");
    PutFile(good, goodBytes);
    std::vector<uint8_t> foreignBytes = goodBytes;
    // One changed header byte turns a good file into a file of another kind.
    foreignBytes[1] = 't';
    const std::string foreign = dir.File("foreign.qx");
    PutFile(foreign, foreignBytes);
    const std::string cut = dir.File("cut.qx");
    // A file that ends after 100 of its 360 bytes.
    PutFile(cut, std::vector<uint8_t>(goodBytes.begin(), goodBytes.begin() + 100));

    // CameraValues and NotRead give the flag's value after the action; Unchanged means it keeps
    // whichever value it started from.
    enum class After { CameraValues, NotRead, Unchanged };
    struct Case {
        const char* name;
        std::function<void()> act;
        After after;
    };
    // A silent camera does not answer, so every transfer in the case fails.
    const auto silent = [this] { host->Faults().silent = true; };
    // The ui stops the job at that step, as the operator's stop would.
    const auto stopAt = [this](int step) { ui.stopAtStep = step; };
    const std::vector<Case> cases = {
        {"read-all", [&] { doc.OnReadFromCamera(); }, After::CameraValues},
        {"read-all stopped", [&] { stopAt(40), doc.OnReadFromCamera(); }, After::NotRead},
        {"read-all failing", [&] { silent(), doc.OnReadFromCamera(); }, After::NotRead},
        {"write-all", [&] { doc.OnWriteToCamera(); }, After::CameraValues},
        {"write-all stopped", [&] { stopAt(12), doc.OnWriteToCamera(); }, After::NotRead},
        {"write-all failing", [&] { silent(), doc.OnWriteToCamera(); }, After::NotRead},
        {"single write", [&] { doc.SendParam(3, OtherValue(3)); }, After::Unchanged},
        {"single write failing", [&] { silent(), doc.SendParam(3, 9); }, After::Unchanged},
        {"single read", [&] { doc.UploadParam(3); }, After::Unchanged},
        {"file", [&] { doc.OpenDocument(good); }, After::CameraValues},
        {"file, writing stopped", [&] { stopAt(12), doc.OpenDocument(good); }, After::NotRead},
        {"file, camera away", [&] { silent(), doc.OpenDocument(good); }, After::NotRead},
        {"file of another kind", [&] { doc.OpenDocument(foreign); }, After::NotRead},
        {"file that ends early", [&] { doc.OpenDocument(cut); }, After::Unchanged},
        {"missing file", [&] { doc.OpenDocument(dir.File("none.qx")); }, After::Unchanged},
        {"new document", [&] { doc.OnNewDocument(); }, After::Unchanged},
        {"port dialog cancelled", [&] { doc.OnSerialPort(false, 1, 9600); }, After::Unchanged},
        {"port that does not open", [&] { doc.OnSerialPort(true, 7, 9600); }, After::NotRead},
        {"port switched and read", [&] { doc.OnSerialPort(true, 1, 9600); }, After::CameraValues},
        // The camera resets every setting by itself; last, as it keeps the camera busy.
        {"FACTORY SETTING", [&] { doc.SendParam(45, 1); }, After::NotRead},
    };
    for (const Case& c : cases) {
        for (const bool before : {false, true}) {
            // Faults, stop state and step limit are reset each pass; 1 << 30 steps is far beyond
            // any job, so nothing stops unless the case asks for it.
            host->Faults() = {};
            ui.stop = false;
            ui.stopAtStep = 1 << 30;
            // If an earlier case left the port closed, it is reopened so each case starts
            // connected.
            if (!data.IsComOpen()) {
                ASSERT_EQ(data.OpenComPort(1, 9600), 0);
            }
            doc.SetHoldsCameraValues(before);
            c.act();
            // For example, a single read from true stays true, a stopped read-all from true gives
            // false, and write-all from false gives true.
            const bool expected =
                c.after == After::Unchanged ? before : c.after == After::CameraValues;
            EXPECT_EQ(doc.HoldsCameraValues(), expected) << c.name << ", from " << before;
        }
    }
}

TEST_F(TalvoDoc, ModifiedFlag)
{
    Connect();
    struct Case {
        const char* name;
        std::function<void(CTalvoDoc&)> call;
        bool modified;
    };
    const std::vector<Case> cases = {
        {"write of the stored value", [](CTalvoDoc& d) { d.SendParam(3, d.GetParam(3)); }, false},
        {"write of a new value", [](CTalvoDoc& d) { d.SendParam(3, d.GetParam(3) + 1); }, true},
        {"read of an unchanged value", [](CTalvoDoc& d) { d.UploadParam(3); }, false},
        {"read-all, nothing changed", [](CTalvoDoc& d) { d.UploadAll(); }, true},
        {"write-all", [](CTalvoDoc& d) { d.SendAll(); }, false},
        {"write to camera command", [](CTalvoDoc& d) { d.OnWriteToCamera(); }, false},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(data.ReadAll(), 1);  // stored values match the camera
        doc.SetModifiedFlag(false);
        c.call(doc);
        EXPECT_EQ(doc.IsModified(), c.modified) << c.name;
    }

    // A value read from the camera that differs from the stored one.
    data.SetValue(3, 77, 0);
    doc.SetModifiedFlag(false);
    // UploadParam returns 1 here because the value read from the camera differs from the stored
    // 77.
    EXPECT_EQ(doc.UploadParam(3), 1);
    EXPECT_TRUE(doc.IsModified());

    // A value changed directly on the settings object is not the document's doing.
    doc.SetModifiedFlag(false);
    EXPECT_EQ(data.SendParam(3, 5), 1);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(TalvoDoc, ReadFromCameraUpdatesTheViewsOnlyOnSuccess)
{
    // With no port the read fails with one box, leaves the document unmodified and refreshes no
    // view.
    doc.OnReadFromCamera();  // no port yet
    EXPECT_EQ(ui.boxes.size(), 1u);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(ui.viewUpdates, 0);

    Connect();
    doc.OnReadFromCamera();
    EXPECT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(ui.viewUpdates, 1);
    // Row 12 now holds the camera model's sample value, so the values came from the camera.
    EXPECT_EQ(data.GetValue(12, 0), CameraModel::SAMPLE_TAP_GAIN);

    ui.viewUpdates = 0;
    doc.OnWriteToCamera();
    // Messages() still holds the 83 reads, so the write-all adds 53 writes, one per bulk row,
    // without refreshing the views.
    EXPECT_EQ(Messages().size(), 83u + 53u);
    EXPECT_EQ(ui.viewUpdates, 0);
}

// The operator stops a job between two parameters: what was done stays done, no error box,
// and the status bar says how far it got.
TEST_F(TalvoDoc, StoppedJobsKeepWhatWasDone)
{
    Connect();
    // The ui stops after the 40th step, so 40 rows are read and 40 messages sent before the job
    // ends.
    ui.stopAtStep = 40;
    doc.OnReadFromCamera();
    EXPECT_EQ(ui.jobs, (std::vector<std::string>{"Reading the camera's settings"}));
    EXPECT_EQ(ui.steps.front(), "Reading 1 of 83: TRIGGER MODE");
    EXPECT_EQ(ui.steps.size(), 40u);
    EXPECT_EQ(Messages().size(), 40u);
    EXPECT_EQ(
        ui.notes,
        (std::vector<std::string>{"Reading stopped: 40 of 83 parameters read from the camera."}));
    // A stopped read leaves the document unmodified, unlike a full read.
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(ui.viewUpdates, 1);  // the panel shows what was read
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(ui.jobsEnded, 1);

    // Events and notes are cleared so the counts below cover only the open.
    line.ClearEvents();
    ui.stop = false;
    ui.stopAtStep = 12;
    ui.notes.clear();
    const std::string path = dir.File("stopped.qx");
    PutFile(path, EncodeSettings(FileValues()));
    int sent = 0;
    EXPECT_EQ(doc.OpenDocument(path, &sent), CTalvoDoc::OpenResult::Opened);
    // A stopped write reports JOB_CANCELLED through sent, and only 12 of the 53 bulk rows reach
    // the camera.
    EXPECT_EQ(sent, JOB_CANCELLED);
    EXPECT_EQ(Messages().size(), 12u);
    EXPECT_EQ(ui.jobs.back(), "Opening stopped.qx");
    EXPECT_EQ(
        ui.notes,
        (std::vector<std::string>{"Writing stopped: 12 of 53 parameters written to the camera."}));
    EXPECT_EQ(data.GetValue(7, 0), FileValues()[7]);  // the file's values are the document's
    EXPECT_EQ(doc.GetPathName(), path);
    EXPECT_TRUE(ui.boxes.empty());
    // A stop leaves no error on the settings object.
    EXPECT_EQ(data.GetError(), 0);
}

TEST_F(TalvoDoc, SerialPortCommand)
{
    // Only the host is set up, without Connect(), so no port is open at the start.
    host.emplace(line, model);
    const Values before = Stored();

    doc.OnSerialPort(false, 1, 9600);  // cancelled
    EXPECT_FALSE(data.IsComOpen());
    EXPECT_EQ(line.OpenCount(), 0);
    EXPECT_TRUE(line.Events().empty());
    EXPECT_EQ(Stored(), before);
    EXPECT_FALSE(doc.IsModified());

    doc.OnSerialPort(true, 7, 9600);  // no such port: told, nothing read
    EXPECT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(line.Events().empty());
    EXPECT_FALSE(doc.IsModified());

    doc.OnSerialPort(true, 1, 19200);
    EXPECT_TRUE(data.IsComOpen());
    EXPECT_EQ(data.GetSpeed(), 19200);
    // A port that opens is switched to 19200 and all 83 parameters are read, the document is
    // marked modified and the views refreshed once; the box count stays at the one from port 7.
    EXPECT_EQ(Messages().size(), 83u);
    EXPECT_EQ(data.GetValue(12, 0), CameraModel::SAMPLE_TAP_GAIN);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(ui.viewUpdates, 1);
    EXPECT_EQ(ui.boxes.size(), 1u);
}

}  // namespace
