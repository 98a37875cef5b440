// The settings document in the program: file commands, the save question, the recent-file
// list, dropped files, the camera commands of the Interface menu and the tool windows.

#include <sys/stat.h>
#include <unistd.h>
#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QTableWidget>
#include <QtTest>

#include "GuiTestSupport.h"
#include "app/HostedView.h"
#include "app/Resources.h"
#include "app/SerialPortDlg.h"
#include "app/ValuesView.h"
#include "model/SettingsFile.h"
#include "panel/TalvoView.h"

namespace {

// A missing or unreadable file reads as an empty array, so a comparison against expected bytes
// fails instead of the test stopping.
QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY returns only from this helper on failure: the failure is recorded, the write is skipped,
// and the calling test carries on.
void PutBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Uses the program's own EncodeSettings, so a saved file can be compared byte for byte with the
// expected encoding of a value set.
QByteArray SettingsBytes(const SettingsValues& values)
{
    const std::vector<uint8_t> bytes = EncodeSettings(values);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// A settings set that differs from the defaults in every row.
SettingsValues SomeValues()
{
    SettingsValues v{};
    for (int i = 0; i < PARAM_COUNT; ++i) {
        // Rows whose default is 1 get 0 and all others get 1: a default of 1 gives 0, a default of
        // 0 or 976 gives 1.
        v[i] = theCameraData.GetDefault(i, 0) == 1 ? 0 : 1;
    }
    return v;
}

// canonicalFilePath resolves links and relative parts and is empty for a path that does not exist,
// so use it only on existing files.
QString Canonical(const QString& path)
{
    return QFileInfo(path).canonicalFilePath();
}

QString ShownValue(CTalvoApp& app, int index)
{
    // Assumes the active view is the values table; column 2 of row index holds the value text it
    // displays.
    auto* view = static_cast<CValuesView*>(app.GetMainWnd()->GetActiveView());
    return view->Table()->item(index, 2)->text();
}

// Makes the document modified the way the panel does: a write that changes a value.
void ChangeAValue(CTalvoApp& app)
{
    // Picks 976 unless the value already is 976, then 975, so the write always changes parameter 7
    // and the document must turn modified.
    const int v = theCameraData.GetValue(7, 0);
    QVERIFY(app.GetDocument()->Core().SendParam(7, v == 976 ? 975 : 976) > 0);
    QVERIFY(app.GetDocument()->IsModified());
}

}  // namespace

class AppDocumentTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once for the class; init then clears the profile before every test function and data
    // row, so the recent-file list starts empty each time.
    void initTestCase() { UseTemporaryProfile(); }
    void init()
    {
        ClearProfile();
        // dir is one temporary folder shared by every test and row, so tests remove what an
        // earlier row may have left at their paths.
        QVERIFY(dir.isValid());
    }

    // "Save changes to ...?" before the program ends with unsaved changes.
    void saveQuestionOnExit_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("file");  // what the save dialog gives
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("saved");
        QTest::newRow("Cancel") << int(QMessageBox::Cancel) << "exit.qx" << false << false;
        QTest::newRow("No") << int(QMessageBox::No) << "exit.qx" << true << false;
        QTest::newRow("Yes") << int(QMessageBox::Yes) << "exit.qx" << true << true;
        // The prompt returns an empty path, as a cancelled save dialog would, so nothing is
        // written and the program stays open.
        QTest::newRow("Yes, then no file chosen") << int(QMessageBox::Yes) << "" << false << false;
        // A path inside an absent folder makes the write fail; a second box reports the error and
        // the program stays open.
        QTest::newRow("Yes, but the save fails")
            << int(QMessageBox::Yes) << "no-such-folder/exit.qx" << false << false;
    }

    void saveQuestionOnExit()
    {
        QFETCH(int, answer);
        QFETCH(QString, file);
        QFETCH(bool, closes);
        QFETCH(bool, saved);
        FakeCameras cameras;
        auto app = StartApp();
        CAppDocument& doc = *app->GetDocument();
        // An empty file column stays an empty path, which the prompt hands back as the cancelled
        // answer.
        const QString path = file.isEmpty() ? QString() : dir.filePath(file);
        if (!path.isEmpty()) {
            // Removes a file an earlier row may have written, so the existence check below shows
            // only this row's save.
            QFile::remove(path);
        }
        // The prompt replaces the file dialog: save requests get path, open requests get an empty
        // string.
        doc.SetFilePrompt([&](bool save, const QString&) { return save ? path : QString(); });
        ChangeAValue(*app);

        // Queued answers close message boxes in the order they appear: first the save question,
        // then, for a failing save, its error box.
        ModalAnswers answers;
        answers.Box(QMessageBox::StandardButton(answer));
        // Only the failing row's file name holds a slash.
        const bool failingSave = file.contains(QLatin1Char('/'));
        if (failingSave) {
            answers.Box(QMessageBox::Ok);  // the save's own error
        }
        // Exit asks the save question because ChangeAValue left the document modified.
        app->GetMainWnd()->FindMenuItem(ID_APP_EXIT)->trigger();
        QCOMPARE(answers.Missed(), 0);
        QCOMPARE(answers.texts.size(), failingSave ? 2 : 1);
        QCOMPARE(answers.texts[0], QStringLiteral("Save changes to Untitled?"));
        QCOMPARE(answers.captions[0], QStringLiteral(" VELANCAM-SX"));
        QCOMPARE(answers.icons[0], QMessageBox::Question);
        // A main window still visible means the exit was abandoned.
        QCOMPARE(app->GetMainWnd()->isVisible(), !closes);
        QCOMPARE(!path.isEmpty() && QFileInfo::exists(path), saved);
        // The document stays modified whenever the save did not happen, including after No, since
        // the program closed without saving.
        QCOMPARE(doc.IsModified(), !saved);
        if (saved) {
            QCOMPARE(FileBytes(path).size(), qsizetype(SETTINGS_FILE_SIZE));
        }
    }

    // New and Open ask the same question; Cancel keeps the document as it is.
    void saveQuestionBeforeReplacing()
    {
        FakeCameras cameras;
        auto app = StartApp();
        CAppDocument& doc = *app->GetDocument();
        const QString other = dir.filePath(QStringLiteral("other.qx"));
        // other.qx holds values that differ from the defaults, so an accidental open would show up
        // in theCameraData.
        PutBytes(other, SettingsBytes(SomeValues()));
        ChangeAValue(*app);
        // Row 0's value tells whether anything was loaded or reset.
        const int before = theCameraData.GetValue(0, 0);

        ModalAnswers answers;
        answers.Box(QMessageBox::Cancel);
        // Cancel at the question stops before the file is read, so values and path stay as they
        // were.
        QCOMPARE(doc.OpenDocumentFile(other), CAppDocument::OpenResult::Cancelled);
        answers.Box(QMessageBox::Cancel);
        QVERIFY(!doc.OnFileNew());
        QCOMPARE(answers.texts.size(), 2);
        QVERIFY(doc.IsModified());
        QCOMPARE(theCameraData.GetValue(0, 0), before);
        // The document never took the other file's path.
        QCOMPARE(doc.GetPathName(), QString());

        // New changes no value, and the document is no longer modified.
        answers.Box(QMessageBox::No);
        // No discards the changes without sending anything; New leaves the values in the camera
        // data unchanged.
        QVERIFY(doc.OnFileNew());
        QVERIFY(!doc.IsModified());
        QCOMPARE(theCameraData.GetValue(0, 0), before);
    }

    // Save and open through the menu: the file holds the values, opening sends them, the
    // title never changes, and both land in the recent-file list.
    void saveAndOpen()
    {
        FakeCameras cameras;
        auto app = StartApp();
        CMainFrame& frame = *app->GetMainWnd();
        CAppDocument& doc = *app->GetDocument();
        const QString saved = dir.filePath(QStringLiteral("camera.qx"));
        int prompts = 0;
        // Counts prompts to prove Save asks only while the document has no path; save gets
        // camera.qx, open gets loaded.qx.
        doc.SetFilePrompt([&](bool save, const QString&) {
            ++prompts;
            return save ? saved : dir.filePath(QStringLiteral("loaded.qx"));
        });

        frame.FindMenuItem(ID_FILE_SAVE)->trigger();  // no file yet: asks for one
        QCOMPARE(prompts, 1);
        // The expected file is the current value of every parameter, encoded as the program
        // encodes it.
        SettingsValues stored{};
        for (int i = 0; i < PARAM_COUNT; ++i) {
            stored[i] = theCameraData.GetValue(i, 0);
        }
        QCOMPARE(FileBytes(saved), SettingsBytes(stored));
        // The document now has a path, so Save writes there without another prompt.
        frame.FindMenuItem(ID_FILE_SAVE)->trigger();  // now it has one
        QCOMPARE(prompts, 1);

        const SettingsValues values = SomeValues();
        PutBytes(dir.filePath(QStringLiteral("loaded.qx")), SettingsBytes(values));
        // Frame count on the fake camera before opening; the difference afterwards is what the
        // open sent.
        const int framesBefore = cameras.Frames(1);
        frame.FindMenuItem(ID_FILE_OPEN)->trigger();
        QCOMPARE(prompts, 2);
        QCOMPARE(cameras.Frames(1) - framesBefore, 53);  // every bulk value sent
        QCOMPARE(theCameraData.GetValue(0, 0), values[0]);
        QCOMPARE(ShownValue(*app, 0), QString::number(values[0]));
        QCOMPARE(frame.windowTitle(), QStringLiteral("VELANCAM-SX"));
        // Newest first: loaded.qx was opened last, so it comes before camera.qx; entries are
        // stored as canonical paths.
        QCOMPARE(
            app->RecentFiles().Files(),
            (QStringList{Canonical(dir.filePath(QStringLiteral("loaded.qx"))), Canonical(saved)}));
    }

    // A file of another kind is refused with its message and becomes the document, but Save
    // then asks for a name instead of writing over it.
    void foreignFileIsNeverWrittenOver()
    {
        FakeCameras cameras;
        auto app = StartApp();
        CAppDocument& doc = *app->GetDocument();
        const QString foreign = dir.filePath(QStringLiteral("notes.txt"));
        // 400 bytes of 'x' cannot be a settings file.
        const QByteArray text(400, 'x');
        PutBytes(foreign, text);

        ModalAnswers answers;
        answers.Box(QMessageBox::Ok);
        // The open reports Opened and takes the path although a mismatch box appears; the file
        // still stays out of the recent list.
        QCOMPARE(doc.OpenDocumentFile(foreign), CAppDocument::OpenResult::Opened);
        QCOMPARE(answers.texts,
                 QStringList{QStringLiteral("File type mismatch.\nFile \"notes.txt\" does not "
                                            "contain data for  VELANCAM-SX apprication.")});
        QCOMPARE(doc.GetPathName(), foreign);
        QVERIFY(app->RecentFiles().IsEmpty());

        QString proposed = QStringLiteral("not asked");
        // Records the folder the program proposes and answers with an empty string, as a cancelled
        // dialog.
        doc.SetFilePrompt([&](bool, const QString& p) {
            proposed = p;
            return QString();  // the operator cancels
        });
        ChangeAValue(*app);
        // With a foreign path, Save must prompt instead of writing; the proposal is the file's
        // folder, and the cancel leaves its 400 bytes untouched.
        QVERIFY(!doc.OnFileSave());
        QCOMPARE(proposed, dir.path());
        QCOMPARE(FileBytes(foreign), text);
    }

    // A file that cannot be read is reported and leaves the document as it was.
    void unreadableFileIsNotOpened()
    {
        FakeCameras cameras;
        auto app = StartApp();
        CAppDocument& doc = *app->GetDocument();
        const QString truncated = dir.filePath(QStringLiteral("short.qx"));
        // The first 100 bytes of a valid encoding, which cannot be decoded as a full settings set.
        PutBytes(truncated, SettingsBytes(SomeValues()).left(100));
        const int before = theCameraData.GetValue(0, 0);

        ModalAnswers answers;
        answers.Box(QMessageBox::Ok);
        QCOMPARE(doc.OpenDocumentFile(truncated), CAppDocument::OpenResult::Failed);
        QCOMPARE(answers.texts, QStringList{QStringLiteral("Unexpected file format.")});
        QCOMPARE(doc.GetPathName(), QString());
        QCOMPARE(theCameraData.GetValue(0, 0), before);
    }

    // A file that cannot be opened at all, however it was named, gets a message that names it
    // and the reason in plain words; the document and the values stay as they were, and a FIFO
    // with no writer is refused at once instead of being waited on.
    void openFailuresAreExplained_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing, File > Open") << "missing"
                                              << "open"
                                              << "The file does not exist.";
        QTest::newRow("folder, dropped") << "folder"
                                         << "drop"
                                         << "It is a folder, not a file.";
        QTest::newRow("no permission, File > Open") << "locked"
                                                    << "open"
                                                    << "You do not have permission to read it.";
        QTest::newRow("FIFO, dropped")
            << "fifo"
            << "drop"
            << "It is not an ordinary file but a device, a pipe or a socket.";
        QTest::newRow("FIFO, File > Open")
            << "fifo"
            << "open"
            << "It is not an ordinary file but a device, a pipe or a socket.";
    }

    void openFailuresAreExplained()
    {
        QFETCH(QString, kind);
        QFETCH(QString, route);
        QFETCH(QString, reason);
        // Root ignores permission bits, so the open would succeed and the row cannot test the
        // failure.
        if (kind == QLatin1String("locked") && geteuid() == 0) {
            QSKIP("root may read any file");
        }
        const QString path = dir.filePath(kind + QStringLiteral(".qx"));
        // Both calls clear whatever an earlier row left at the path, whether a file or a folder.
        QFile::remove(path);
        QDir(path).removeRecursively();
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("locked")) {
            PutBytes(path, SettingsBytes(SomeValues()));
            // Empty permissions leave the owner unable to read the file.
            QVERIFY(QFile::setPermissions(path, {}));
        } else if (kind == QLatin1String("fifo")) {
            // A named pipe with no writer; an open that blocked on it would hang the test.
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0644), 0);
        }

        FakeCameras cameras;
        auto app = StartApp();
        CMainFrame& frame = *app->GetMainWnd();
        CAppDocument& doc = *app->GetDocument();
        // Frame count and row 0's value before the attempt; both must be unchanged afterwards.
        const int framesBefore = cameras.Frames(1);
        const int valueBefore = theCameraData.GetValue(0, 0);
        ModalAnswers answers;
        answers.Box(QMessageBox::Ok);
        if (route == QLatin1String("open")) {
            // The prompt always names the broken path.
            doc.SetFilePrompt([&](bool, const QString&) { return path; });
            frame.FindMenuItem(ID_FILE_OPEN)->trigger();
        } else {
            // A drag enter followed by a drop, in the order a real drop arrives.
            QMimeData mime;
            mime.setUrls({QUrl::fromLocalFile(path)});
            QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton,
                                  Qt::NoModifier);
            QApplication::sendEvent(&frame, &enter);
            QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&frame, &drop);
            // The drop is handled later from the event loop, so the test waits for the message box
            // instead of checking at once.
            QTRY_COMPARE(answers.texts.size(), 1);
        }
        // The message holds the path as given and a reason on its own line, under a warning icon.
        QCOMPARE(answers.texts, QStringList{QStringLiteral("Cannot open the settings file \"") +
                                            path + QStringLiteral("\".\n") + reason});
        QCOMPARE(answers.captions, QStringList{QStringLiteral(" VELANCAM-SX")});
        QCOMPARE(answers.icons, QList<QMessageBox::Icon>{QMessageBox::Warning});
        QCOMPARE(doc.GetPathName(), QString());
        QCOMPARE(theCameraData.GetValue(0, 0), valueBefore);
        // No frame reached the camera.
        QCOMPARE(cameras.Frames(1), framesBefore);
        QVERIFY(app->RecentFiles().IsEmpty());
        // After idle processing the values pane still shows its plain caption.
        Idle();
        QCOMPARE(frame.ValuesPane()->text(), QStringLiteral("Camera values"));
    }

    // Four entries, newest first, in the menu; "&" shown as itself; an entry that no longer
    // opens is dropped; the list outlives the program.
    void recentFiles()
    {
        FakeCameras cameras;
        auto app = StartApp();
        CMainFrame& frame = *app->GetMainWnd();
        CAppDocument& doc = *app->GetDocument();
        frame.UpdateMenus();
        QCOMPARE(frame.FindMenuItem(ID_FILE_MRU_FILE1)->text(), QStringLiteral("Recent File"));
        QVERIFY(!frame.FindMenuItem(ID_FILE_MRU_FILE1)->isEnabled());

        // Five names for four entries, so the first saved, a.qx, falls off; R&D.qx checks that the
        // ampersand is escaped.
        QStringList names = {"a.qx", "b.qx", "c.qx", "d.qx", "R&D.qx"};
        for (const QString& name : names) {
            const QString path = dir.filePath(name);
            doc.SetFilePrompt([path](bool, const QString&) { return path; });
            // Each Save As puts its file at the head of the list.
            QVERIFY(doc.OnFileSaveAs());
        }
        frame.UpdateMenus();
        QStringList texts;
        for (int i = 0; i < RECENT_FILE_COUNT; ++i) {
            QAction* item = frame.FindMenuItem(ID_FILE_MRU_FILE1 + i);
            QVERIFY(item && item->isEnabled());
            texts.append(item->text());
        }
        // Newest first: R&D.qx, saved last, is &1 and b.qx is &4.
        QCOMPARE(texts.size(), 4);
        QVERIFY(texts[0].startsWith(QStringLiteral("&1 ")));
        // The ampersand is doubled so the menu shows it instead of taking it as a mnemonic.
        QVERIFY(texts[0].endsWith(QStringLiteral("R&&D.qx")));
        QVERIFY(texts[3].startsWith(QStringLiteral("&4 ")));
        QVERIFY(texts[3].endsWith(QStringLiteral("b.qx")));
        // There are only four entries, so no fifth item exists.
        QVERIFY(frame.FindMenuItem(ID_FILE_MRU_FILE1 + 4) == nullptr);

        // A fresh list read from the profile equals the one in memory, so the list was stored.
        CRecentFileList reread(RECENT_FILE_COUNT);
        reread.ReadList();
        QCOMPARE(reread.Files(), app->RecentFiles().Files());

        // The second entry (d.qx) has gone away.
        QFile::remove(dir.filePath(QStringLiteral("d.qx")));
        // d.qx was removed; entry 2 still points at it.
        ModalAnswers answers;
        answers.Box(QMessageBox::Ok);
        // Entries are R&D, d, c, b, so the second item is d.qx.
        frame.FindMenuItem(ID_FILE_MRU_FILE1 + 1)->trigger();
        // The message names the canonical path, since the list stores paths that way.
        QCOMPARE(answers.texts, QStringList{QStringLiteral("Cannot open the settings file \"") +
                                            QFileInfo(dir.path()).canonicalFilePath() +
                                            QStringLiteral("/d.qx\".\nThe file does not exist.")});
        // The failed entry is dropped, leaving three.
        QCOMPARE(app->RecentFiles().Files().size(), 3);
        QVERIFY(!app->RecentFiles().Files().contains(QFileInfo(dir.path()).canonicalFilePath() +
                                                     QStringLiteral("/d.qx")));

        // An entry that is there opens.
        frame.UpdateMenus();
        // After the removal the entries are R&D, c, b, so the third item opens b.qx.
        frame.FindMenuItem(ID_FILE_MRU_FILE1 + 2)->trigger();
        QCOMPARE(doc.GetPathName(), dir.filePath(QStringLiteral("b.qx")));
    }

    void droppedFileOpens()
    {
        FakeCameras cameras;
        auto app = StartApp();
        CMainFrame& frame = *app->GetMainWnd();
        const QString path = dir.filePath(QStringLiteral("dropped.qx"));
        PutBytes(path, SettingsBytes(SomeValues()));

        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(&frame, &enter);
        // The frame accepts a drag that carries file URLs.
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&frame, &drop);
        // Idle lets the open that the drop queued run before the checks.
        Idle();
        QCOMPARE(app->GetDocument()->GetPathName(), path);
        QCOMPARE(theCameraData.GetValue(0, 0), SomeValues()[0]);
    }

    // Read marks the document modified and redraws the view; Write sends and changes nothing.
    void readAndWriteCommands()
    {
        FakeCameras cameras;
        auto app = StartApp();
        CMainFrame& frame = *app->GetMainWnd();
        CAppDocument& doc = *app->GetDocument();
        QVERIFY(!doc.IsModified());
        // Puts 123 in row 5 of the fake camera on port 1 so Read has a value to bring back.
        cameras.models[1]->SetParamValue(5, 123);

        frame.FindMenuItem(ID_READ_FROM_CAMERA)->trigger();
        // Start-up already sent 83 frames, as serialPortCommand shows on port 5; Read sends as
        // many again.
        QCOMPARE(cameras.Frames(1), 83 + 83);
        QVERIFY(doc.IsModified());
        QCOMPARE(ShownValue(*app, 5), QStringLiteral("123"));

        // Clears the flag Read set, so the check after Write shows Write leaves it clear.
        doc.Core().SetModifiedFlag(false);
        frame.FindMenuItem(ID_WRITE_TO_CAMERA)->trigger();
        // Write adds 53 frames, the same count as sending a whole file on open.
        QCOMPARE(cameras.Frames(1), 83 + 83 + 53);
        QVERIFY(!doc.IsModified());
    }

    // A view of another make (the control panel) gets its first update when the document is
    // first shown, and an update whenever the document asks every view to redraw.
    void hostedViewIsUpdated()
    {
        FakeCameras cameras;
        QStringList calls;
        // Built by hand instead of StartApp so the view factory is in place before InitInstance
        // makes the first view.
        auto app = std::make_unique<CTalvoApp>(QStringLiteral("velancam"));
        // The hosted view records each of its two callbacks in calls, in the order they run.
        app->SetViewFactory([&](CAppDocument& doc, QWidget* parent) {
            return new CHostedView(
                doc, new QLabel, [&] { calls.append(QStringLiteral("initial")); },
                [&] { calls.append(QStringLiteral("update")); }, parent);
        });
        // The connection dialog answers OPEN by itself, so start-up goes on without an operator.
        app->SetConnectionDialogHook(
            [](CCommSelectDlg& dlg) { QVERIFY(dlg.AnswerByItself(QStringLiteral("open"))); });
        QVERIFY(app->InitInstance(AppOptions{}));
        // Start-up gives the initial call once and no update yet.
        QCOMPARE(calls, QStringList{QStringLiteral("initial")});
        app->GetMainWnd()->FindMenuItem(ID_READ_FROM_CAMERA)->trigger();
        QCOMPARE(calls, (QStringList{QStringLiteral("initial"), QStringLiteral("update")}));
    }

    // Running on COM5, the dialog offers COM1; OK switches to it and reads everything, Cancel
    // does nothing.
    void serialPortCommand()
    {
        FakeCameras cameras;
        // IDC_COM1 + 4 is the fifth COM button, so the program starts on port 5.
        auto app = StartApp(QStringLiteral("velancam-service"), {CCommSelectDlg::IDC_COM1 + 4});
        QCOMPARE(theCameraData.GetPortNumber(), 5);
        QCOMPARE(cameras.Frames(5), 83);
        CMainFrame& frame = *app->GetMainWnd();

        ModalAnswers answers;
        // First round: the dialog is rejected, so the port stays 5 and port 1 sees no frame.
        answers.When<CSerialPortDlg>([](CSerialPortDlg& dlg) { dlg.reject(); });
        frame.FindMenuItem(ID_SERIAL_PORT)->trigger();
        QCOMPARE(theCameraData.GetPortNumber(), 5);
        QCOMPARE(cameras.Frames(1), 0);

        bool shownCom1 = false;
        // Second round: records whether COM1 was shown selected, then presses OK.
        answers.When<CSerialPortDlg>([&](CSerialPortDlg& dlg) {
            shownCom1 = static_cast<QAbstractButton*>(dlg.GetDlgItem(CSerialPortDlg::IDC_COM1))
                            ->isChecked();
            static_cast<QAbstractButton*>(dlg.GetDlgItem(CSerialPortDlg::IDOK))->click();
        });
        frame.FindMenuItem(ID_SERIAL_PORT)->trigger();
        QVERIFY(shownCom1);
        QCOMPARE(theCameraData.GetPortNumber(), 1);
        QCOMPARE(theCameraData.GetSpeed(), 9600);
        // Switching reads everything again: 83 frames on port 1, as many as the start-up read.
        QCOMPARE(cameras.Frames(1), 83);
        QCOMPARE(answers.Missed(), 0);
    }

    // A tool window exists at most once: while it is up, the command only brings it forward;
    // once closed, the next command builds a new one.
    void toolWindowsAreSingle()
    {
        FakeCameras cameras;
        auto app = StartApp(QStringLiteral("velancam-service"));
        CMainFrame& frame = *app->GetMainWnd();
        CAppDocument& doc = *app->GetDocument();
        frame.UpdateMenus();
        // The program's own tools.
        QVERIFY(frame.FindMenuItem(ID_COMMAND_MENU)->isEnabled());
        QVERIFY(frame.FindMenuItem(ID_MANUAL_COMMAND)->isEnabled());
        QVERIFY(frame.FindMenuItem(ID_ADJUST)->isEnabled());

        // The adjustment window itself: brought forward while up, made anew once closed.
        frame.FindMenuItem(ID_ADJUST)->trigger();
        // A QPointer turns null once its widget is deleted, which tells an old window from a
        // rebuilt one.
        QPointer<QWidget> adjust = doc.AdjustWindow();
        QVERIFY(adjust && adjust->isVisible());
        QCOMPARE(adjust->windowTitle(), QStringLiteral("ADJUST"));
        frame.FindMenuItem(ID_ADJUST)->trigger();
        QCOMPARE(doc.AdjustWindow(), adjust.data());
        adjust->close();
        // Closing hides the window but keeps the object, so the pointer is still set.
        QVERIFY(adjust && !adjust->isVisible());  // hidden, registers put back
        // The next command deletes the hidden window and builds a new visible one.
        frame.FindMenuItem(ID_ADJUST)->trigger();
        QVERIFY(adjust.isNull());
        QVERIFY(doc.AdjustWindow()->isVisible());

        int built = 0;
        // The factory counts builds, so a command that only raises the window leaves the count at
        // 1.
        doc.SetCommandMenuWindow([&](CAppDocument&, QWidget* parent) {
            ++built;
            return new QDialog(parent);
        });
        frame.UpdateMenus();
        QVERIFY(frame.FindMenuItem(ID_COMMAND_MENU)->isEnabled());

        frame.FindMenuItem(ID_COMMAND_MENU)->trigger();
        QPointer<QWidget> first = doc.CommandMenuWindow();
        QVERIFY(first && first->isVisible());
        // The Ctrl+P command raises the existing window instead of building another.
        QVERIFY(frame.OnCommand(ID_COMMAND_MENU_KEY));  // Ctrl+P
        QCOMPARE(built, 1);
        QCOMPARE(doc.CommandMenuWindow(), first.data());

        // Once closed, the command builds a second window and the first is deleted.
        first->close();
        frame.FindMenuItem(ID_COMMAND_MENU)->trigger();
        QCOMPARE(built, 2);
        QVERIFY(first.isNull());
        QVERIFY(doc.CommandMenuWindow()->isVisible());
    }

    // CHECK and the white-spot group are the service configuration's; DETECT opens the
    // white-spot window.
    void serviceToolsOnThePanel()
    {
        // Each pass has its own fakes and program, so the ordinary pass leaves nothing behind for
        // the service one.
        for (const bool service : {false, true}) {
            FakeCameras cameras;
            auto app =
                StartApp(service ? QStringLiteral("velancam-service") : QStringLiteral("velancam"),
                         {}, {}, {}, nullptr, /*withPanel=*/true);
            auto* hosted = static_cast<CHostedView*>(app->GetMainWnd()->GetActiveView());
            auto* panel = static_cast<CTalvoView*>(hosted->Content());
            // isVisible is false for every child of a hidden window, so the frame is shown before
            // checking the controls.
            app->GetMainWnd()->show();
            QCOMPARE(panel->Control(1158)->isVisible(), service);  // CHECK
            QCOMPARE(panel->Control(1169)->isVisible(), service);  // DETECT
            // The ordinary configuration has neither control, so there is nothing more to click.
            if (!service) {
                continue;
            }
            QVERIFY(panel->Control(1169)->isEnabled());
            static_cast<QAbstractButton*>(panel->Control(1169))->click();
            QWidget* window = app->GetDocument()->WhiteSpotWindow();
            QVERIFY(window != nullptr && window->isVisible());
            QCOMPARE(window->windowTitle(), QStringLiteral("WHITE SPOT DETECT MENU"));
        }
    }

    // The manual command runs modally, then everything is read again.
    void manualCommandReadsAfterwards()
    {
        FakeCameras cameras;
        auto app = StartApp(QStringLiteral("velancam-service"));
        CAppDocument& doc = *app->GetDocument();
        // The dialog rejects itself once its modal loop runs, so the command goes on to the
        // reading step.
        doc.SetManualCommandDialog([](CAppDocument&, QWidget* parent) {
            auto dlg = std::make_unique<QDialog>(parent);
            QTimer::singleShot(0, dlg.get(), &QDialog::reject);
            return dlg;
        });
        app->GetMainWnd()->FindMenuItem(ID_MANUAL_COMMAND)->trigger();
        // The read after the dialog adds 83 frames to the 83 of start-up.
        QCOMPARE(cameras.Frames(1), 83 + 83);
    }

private:
    QTemporaryDir dir;
};

// QTEST_MAIN makes the application and runs every private slot; the moc include is needed because
// the Q_OBJECT class sits in this file.
QTEST_MAIN(AppDocumentTest)
#include "AppDocumentTest.moc"
