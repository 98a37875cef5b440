// The main frame: menus in both configurations, keys, status texts and the COM indicator.

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QtTest>

#include "GuiTestSupport.h"
#include "app/AppDocument.h"
#include "app/MainFrame.h"
#include "app/Resources.h"
#include "app/SerialPortDlg.h"
#include "app/TalvoApp.h"
#include "link/UserInterface.h"
#include "model/SettingsFile.h"

namespace {

// The menu bar as text: one line per top-level menu, its items separated by "|", "-" for a
// separator.
QStringList MenuLines(CMainFrame& frame)
{
    // Reads the actions in the order the menus hold them, so a comparison against these lines also
    // checks the order of the items, their mnemonics and their tab-separated shortcuts as Qt
    // stores them.
    QStringList lines;
    for (QAction* top : frame.menuBar()->actions()) {
        QStringList items;
        for (QAction* item : top->menu()->actions()) {
            // A separator has empty text, so it is turned into "-" to keep it visible in the
            // joined line.
            items.append(item->isSeparator() ? QStringLiteral("-") : item->text());
        }
        lines.append(top->text() + QStringLiteral(": ") + items.join(QLatin1Char('|')));
    }
    return lines;
}

// Used as the first expected line in both configurations, so the File menu must be the same for
// operators and service.
const QString kFileMenu = QStringLiteral(
    "&File: &Open...\tCtrl+O|&Save\tCtrl+S|Save &As...|-|Export as &Text...|&Compare with "
    "File...|-|Recent File|-|E&xit");
const QString kViewMenu = QStringLiteral("&View: Line &Monitor");
const QString kHelpMenu = QStringLiteral("&Help: &About VELANCAM-SX...");

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    // The counter filters the widget's events for as long as both live; it must be created before
    // the action whose repaint it is meant to see.
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) {
            ++paints;
        }
        // Returning false lets every event, paints included, go on to the widget, so counting
        // never changes what is drawn.
        return false;
    }
};

// Puts a window in front and waits for it; a failed QVERIFY here returns only from this helper,
// and the calling test goes on with the failure recorded.
void Activate(QWidget* w)
{
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
}

// The values pane's two texts, compared in valuesIndicator.
const QString kNotRead = QStringLiteral("Not read from the camera");
const QString kCameraValues = QStringLiteral("Camera values");

}  // namespace

class MainFrameTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { UseTemporaryProfile(); }
    void init() { ClearProfile(); }

    // The service configuration is chosen from the program's file name alone: the letter case and
    // an extension do not matter, but a longer name does not count, nor does a folder of that name
    // in the path.
    void serviceConfigurationByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("service");
        QTest::newRow("velancam") << "velancam" << false;
        QTest::newRow("path") << "/usr/local/bin/velancam-service" << true;
        QTest::newRow("letter case") << "VELANCAM-Service" << true;
        QTest::newRow("extension") << "velancam-service.exe" << true;
        QTest::newRow("longer name") << "velancam-service2" << false;
        QTest::newRow("folder of that name") << "/opt/velancam-service/velancam" << false;
    }

    void serviceConfigurationByName()
    {
        QFETCH(QString, name);
        QFETCH(bool, service);
        QCOMPARE(IsServiceProgramName(name), service);
    }

    // The service program adds Manual Command, Serial Port and Command Menu to Interface and a
    // Special menu. Trailing spaces in the expected texts are part of the item texts and must
    // match exactly.
    void menuInBothConfigurations_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("menu");
        QTest::newRow("service")
            << "./velancam-service"
            << QStringList{kFileMenu,
                           QStringLiteral("&Interface: Manual Command...|&Read From Camera\tCtrl+R|"
                                          "&Write To Camera\tCtrl+W|-|Seria&l Port...\tCtrl+L |"
                                          "Command Menu "),
                           QStringLiteral("&Special: &Adjust"), kViewMenu, kHelpMenu};
        QTest::newRow("operators")
            << "velancam"
            << QStringList{
                   kFileMenu,
                   QStringLiteral("&Interface: &Read From Camera\tCtrl+R|&Write To Camera\tCtrl+W"),
                   kViewMenu, kHelpMenu};
    }

    void menuInBothConfigurations()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, menu);
        // Declared before the application, so it is destroyed after it, and its destructor then
        // puts the settings object back for the next row.
        FakeCameras cameras;
        auto app = StartApp(program);
        QVERIFY(app->GetMainWnd());
        QCOMPARE(MenuLines(*app->GetMainWnd()), menu);
    }

    // The prompts of the camera commands, shown in the message pane while highlighted; the
    // idle text waits until the menu has closed.
    void menuPrompts()
    {
        FakeCameras cameras;
        auto app = StartApp(QStringLiteral("velancam-service"));
        CMainFrame& frame = *app->GetMainWnd();
        // Each camera command's status tip is checked first, without opening any menu.
        const std::pair<int, const char*> kPrompts[] = {
            {ID_SERIAL_PORT, "Select A Communication Port"},
            {ID_READ_FROM_CAMERA, "Read Every Camera Data From Camera"},
            {ID_WRITE_TO_CAMERA, "Write Every Camera Data To Camera"},
            {ID_MANUAL_COMMAND, "Send or Receive Message Manually"},
            {ID_COMMAND_MENU, "Adjust Camera Data"},
        };
        for (const auto& [id, prompt] : kPrompts) {
            QCOMPARE(frame.FindMenuItem(id)->statusTip(), QString::fromLatin1(prompt));
        }

        // The menu bar only opens its menus for an active window.
        Activate(&frame);
        // Index 1 is Interface in both configurations, since File always comes first.
        QAction* interfaceTitle = frame.menuBar()->actions().at(1);
        QMenu* interfaceMenu = interfaceTitle->menu();
        frame.menuBar()->setActiveAction(interfaceTitle);
        QVERIFY(QTest::qWaitForWindowExposed(interfaceMenu));
        interfaceMenu->setActiveAction(frame.FindMenuItem(ID_READ_FROM_CAMERA));
        // Lets the highlight's status tip reach the frame before the message pane is read.
        Idle();
        QCOMPARE(frame.GetStatusText(), QStringLiteral("Read Every Camera Data From Camera"));
        interfaceMenu->close();
        Idle();
        // The idle text comes back only once the menu has closed and the loop has run.
        QCOMPARE(frame.GetStatusText(), QStringLiteral("Ready"));
    }

    // Keys reach their commands in either configuration, also where the menu lost the item;
    // the tools' key does nothing while the tool does not exist.
    void accelerators()
    {
        FakeCameras cameras;
        auto app = StartApp(QStringLiteral("velancam"));
        CMainFrame& frame = *app->GetMainWnd();
        Activate(&frame);
        // The start-up read sends 83 command frames to COM 1; each key below adds the frames of
        // its command: 83 for a full read, 53 for a full write.
        QCOMPARE(cameras.Frames(1), 83);  // the start-up's read

        QTest::keyClick(&frame, Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(cameras.Frames(1), 83 + 83);
        QTest::keyClick(&frame, Qt::Key_W, Qt::ControlModifier);
        QCOMPARE(cameras.Frames(1), 83 + 83 + 53);

        // Registered before the key press, because the serial port dialog runs its own event loop
        // inside keyClick, and the polling timer acts from within it.
        ModalAnswers answers;
        bool serialDialog = false;
        answers.When<CSerialPortDlg>([&](CSerialPortDlg& dlg) {
            serialDialog = true;
            dlg.reject();
        });
        QTest::keyClick(&frame, Qt::Key_L, Qt::ControlModifier);
        QVERIFY(serialDialog);

        // The register editor's key works in this configuration too, though its menu item
        // is not there; it opens the editor, which sends the release message.
        QVERIFY(frame.IsCommandEnabled(ID_COMMAND_MENU_KEY));
        // Focus may not come back to the frame after the dialog, and the key needs an active
        // window.
        Activate(&frame);  // back from the serial port dialog
        QTest::keyClick(&frame, Qt::Key_P, Qt::ControlModifier);
        QWidget* editor = app->GetDocument()->CommandMenuWindow();
        QVERIFY(editor != nullptr && editor->isVisible());
        QCOMPARE(editor->windowTitle(), QStringLiteral("Command Menu"));
        // The editor's release message is one more frame.
        QCOMPARE(cameras.Frames(1), 83 + 83 + 53 + 1);
    }

    void statusTexts()
    {
        FakeCameras cameras;
        auto app = StartApp();
        CMainFrame& frame = *app->GetMainWnd();
        Idle();
        QCOMPARE(frame.GetStatusText(), QStringLiteral("Ready"));

        // Shown at once, before the event loop runs again.
        PaintCounter counter(frame.MessagePane());
        frame.SetStatusText(QStringLiteral("Sending SHUTTER SPEED data to camera..."));
        QVERIFY(counter.paints > 0);
        QCOMPARE(frame.MessagePane()->text(),
                 QStringLiteral("Sending SHUTTER SPEED data to camera..."));
        Idle();
        QCOMPARE(frame.GetStatusText(), QStringLiteral("Ready"));

        // A single write from the core puts its progress text there.
        QString seen;
        // Reads the status text when the first byte of the write arrives, then hands the bytes on
        // to the simulated camera so the exchange still completes.
        cameras.platform.Line(1)->SetPeer([&](const uint8_t* data, int count, FakeLine& line) {
            if (seen.isEmpty()) {
                seen = frame.GetStatusText();
            }
            cameras.hosts[1]->OnReceive(data, count, line);
        });
        // Parameter 3 is the one whose progress text names SHUTTER SPEED.
        QVERIFY(theCameraData.SendParam(3, 5) >= 0);
        QCOMPARE(seen, QStringLiteral("Sending SHUTTER SPEED data to camera..."));
    }

    void comIndicator()
    {
        FakeCameras cameras;
        auto app = StartApp();
        CMainFrame& frame = *app->GetMainWnd();
        Idle();
        QCOMPARE(frame.GetComPaneText(), QStringLiteral("COM1"));
        // The pane is wide enough for "COM8", so it does not change width as the port changes.
        QVERIFY(frame.ComPane()->width() >=
                frame.ComPane()->fontMetrics().horizontalAdvance(QStringLiteral("COM8")));

        // COM 2 is one of the simulated ports (1, 2 and 5), so it opens; 0 means success.
        QCOMPARE(theCameraData.OpenComPort(2, 9600), 0);
        Idle();
        QCOMPARE(frame.GetComPaneText(), QStringLiteral("COM2"));

        theCameraData.ClosePort();
        Idle();
        // With no port open the pane shows " ?".
        QCOMPARE(frame.GetComPaneText(), QStringLiteral(" ?"));

        // A port that does not open: its error box, and no port shown.
        ModalAnswers answers;
        answers.Box(QMessageBox::Ok);
        QVERIFY(theCameraData.OpenComPort(7, 9600) < 0);
        QCOMPARE(answers.texts,
                 QStringList{QStringLiteral("ERROR - Can not open communciation port.")});
        QCOMPARE(answers.icons, QList<QMessageBox::Icon>{QMessageBox::Critical});
        QCOMPARE(answers.captions, QStringList{QStringLiteral(" VELANCAM-SX")});
        Idle();
        QCOMPARE(frame.GetComPaneText(), QStringLiteral(" ?"));
    }

    // After a failed exchange the COM pane says so, with the error in its tooltip, from the
    // moment the exchange ends until one works again.
    void comPaneTellsOfAFailedExchange()
    {
        FakeCameras cameras;
        auto app = StartApp();
        CMainFrame& frame = *app->GetMainWnd();
        CTalvoDoc& doc = app->GetDocument()->Core();
        Idle();
        QCOMPARE(frame.GetComPaneText(), QStringLiteral("COM1"));
        QCOMPARE(frame.ComPane()->toolTip(), QString());

        struct Step {
            const char* name;
            std::function<void(CameraResponder::Faults&)> fault;
            QString pane;
            QString error;  // in the tooltip and the error box
        };
        const QString timeOut =
            QStringLiteral("ERROR - Communication time out detected.\nCheck the connection.");
        const QString wrongByte =
            QStringLiteral("ERROR - Unexpected character received from camera unit.");
        // Each faulty step is followed by one with no fault, so the test also checks that a
        // working exchange clears the failed state and its tooltip.
        const std::vector<Step> steps = {
            {"silent camera", [](auto& f) { f.silent = true; }, "COM1 - no answer", timeOut},
            {"answering again", [](auto&) {}, "COM1", {}},
            {"wrong byte for ACK", [](auto& f) { f.wrongAck = true; }, "COM1 - error", wrongByte},
            {"answering once more", [](auto&) {}, "COM1", {}},
        };
        for (const Step& step : steps) {
            // Faults are reset first, so only this step's fault is in effect.
            cameras.hosts[1]->Faults() = {};
            step.fault(cameras.hosts[1]->Faults());
            ModalAnswers answers;
            QString paneDuringBox;
            answers.When<QMessageBox>([&](QMessageBox& box) {
                paneDuringBox = frame.GetComPaneText();
                answers.texts.append(box.text());
                box.button(QMessageBox::Ok)->click();
            });
            // Sends a value that differs from the one held: with 5 held it sends 6, otherwise 5.
            const int r = doc.SendParam(3, doc.GetParam(3) == 5 ? 6 : 5);
            QCOMPARE(r < 0, !step.error.isEmpty());
            const QString tip =
                step.error.isEmpty()
                    ? QString()
                    : QStringLiteral("The last exchange with the camera failed:\n") + step.error;
            QVERIFY2(frame.GetComPaneText() == step.pane, step.name);
            QVERIFY2(frame.ComPane()->toolTip() == tip, step.name);
            QVERIFY2(frame.ComPane()->accessibleDescription() == tip, step.name);
            QCOMPARE(answers.texts, step.error.isEmpty() ? QStringList() : QStringList{step.error});
            if (!step.error.isEmpty()) {
                // The pane is already set while the error box is still up, not only after it is
                // answered.
                QCOMPARE(paneDuringBox, step.pane);  // already while the box is up
            }
            // The state stays after the loop has run, until the next exchange.
            Idle();
            QVERIFY2(frame.GetComPaneText() == step.pane, step.name);
        }
    }

    // The values pane and the title say whether the panel shows the camera's values: a read
    // or a write of every setting that ends well gives that, one that is stopped takes it back,
    // as does a refused file.
    void valuesIndicator()
    {
        FakeCameras cameras;
        auto app = StartApp();
        CMainFrame& frame = *app->GetMainWnd();
        CAppDocument& doc = *app->GetDocument();
        const QString marked = QStringLiteral("VELANCAM-SX - not read from the camera");
        Idle();
        QCOMPARE(frame.ValuesPane()->text(), kCameraValues);
        QCOMPARE(frame.windowTitle(), QStringLiteral("VELANCAM-SX"));
        QCOMPARE(frame.ValuesPane()->accessibleName(),
                 QStringLiteral("Source of the values shown"));
        QVERIFY(frame.ValuesPane()->toolTip().startsWith(
            QStringLiteral("The values shown are the camera's")));
        QCOMPARE(frame.ValuesPane()->accessibleDescription(), frame.ValuesPane()->toolTip());
        QVERIFY(frame.statusBar()->isAncestorOf(frame.ValuesPane()));

        // Read From Camera stopped part way.
        {
            // The stop lasts only for this scope: its end restores the ordinary camera once the
            // triggered read has returned.
            StopAfterFrames stop(cameras, 10);
            frame.FindMenuItem(ID_READ_FROM_CAMERA)->trigger();
        }
        Idle();
        // A stopped read leaves the values marked as not read, in the pane and in the window
        // title.
        QVERIFY(frame.GetStatusText().startsWith(QStringLiteral("Reading stopped: ")));
        QCOMPARE(frame.ValuesPane()->text(), kNotRead);
        QCOMPARE(frame.windowTitle(), marked);
        QVERIFY(frame.ValuesPane()->toolTip().contains(QStringLiteral("Read From Camera")));

        // A single write changes nothing of that.
        QVERIFY(doc.Core().SendParam(3, 7) >= 0);
        Idle();
        QCOMPARE(frame.ValuesPane()->text(), kNotRead);

        // A full read that ends well takes the mark away.
        frame.FindMenuItem(ID_READ_FROM_CAMERA)->trigger();
        Idle();
        QCOMPARE(frame.ValuesPane()->text(), kCameraValues);
        QCOMPARE(frame.windowTitle(), QStringLiteral("VELANCAM-SX"));

        // Write To Camera stopped part way, then to the end.
        {
            // Five frames into the write it is stopped; the full write after the scope clears the
            // mark again.
            StopAfterFrames stop(cameras, 5);
            frame.FindMenuItem(ID_WRITE_TO_CAMERA)->trigger();
        }
        Idle();
        QCOMPARE(frame.ValuesPane()->text(), kNotRead);
        frame.FindMenuItem(ID_WRITE_TO_CAMERA)->trigger();
        Idle();
        QCOMPARE(frame.ValuesPane()->text(), kCameraValues);

        // A file of another kind: refused with its message, and the values are not claimed.
        QTemporaryDir dir;
        const QString foreign = dir.filePath(QStringLiteral("notes.qx"));
        QFile f(foreign);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 400 bytes of one letter are not a settings file, so opening it is refused with its
        // message.
        f.write(QByteArray(400, 'x'));
        f.close();
        // Without this the open could first ask about saving, a second box the single answer below
        // does not expect.
        doc.Core().SetModifiedFlag(false);  // no question about saving first
        ModalAnswers answers;
        answers.Box(QMessageBox::Ok);
        // The call reports Opened; the refusal shows only in the box and in the panes.
        QCOMPARE(doc.OpenDocumentFile(foreign), CAppDocument::OpenResult::Opened);
        QVERIFY(answers.texts.value(0).startsWith(QStringLiteral("File type mismatch.")));
        Idle();
        QCOMPARE(frame.ValuesPane()->text(), kNotRead);
        QCOMPARE(frame.windowTitle(), marked);

        // A settings file written to the camera to the end: the camera holds what is shown.
        const QString good = dir.filePath(QStringLiteral("good.qx"));
        // Default values encoded as a settings file give a file that opens and is written to the
        // camera to the end.
        const std::vector<uint8_t> bytes = EncodeSettings(SettingsValues{});
        QFile g(good);
        QVERIFY(g.open(QIODevice::WriteOnly));
        g.write(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
        g.close();
        QCOMPARE(doc.OpenDocumentFile(good), CAppDocument::OpenResult::Opened);
        Idle();
        QCOMPARE(frame.ValuesPane()->text(), kCameraValues);
        QCOMPARE(frame.windowTitle(), QStringLiteral("VELANCAM-SX"));
    }

    // Message boxes show the core's texts as they are, never as markup, and answer as the core
    // expects.
    void messageBoxes_data()
    {
        QTest::addColumn<int>("buttons");
        // Esc answers an OK box as OK, but a Yes/No/Cancel box as Cancel.
        QTest::addColumn<int>("press");  // a standard button, or 0 for Esc
        QTest::addColumn<int>("answer");
        using UI = CUserInterface;
        QTest::newRow("OK") << int(UI::Buttons::Ok) << int(QMessageBox::Ok) << int(UI::IDOK);
        QTest::newRow("OK by Esc") << int(UI::Buttons::Ok) << 0 << int(UI::IDOK);
        QTest::newRow("Yes") << int(UI::Buttons::YesNoCancel) << int(QMessageBox::Yes)
                             << int(UI::IDYES);
        QTest::newRow("No") << int(UI::Buttons::YesNoCancel) << int(QMessageBox::No)
                            << int(UI::IDNO);
        QTest::newRow("Esc cancels") << int(UI::Buttons::YesNoCancel) << 0 << int(UI::IDCANCEL);
    }

    void messageBoxes()
    {
        QFETCH(int, buttons);
        QFETCH(int, press);
        QFETCH(int, answer);
        FakeCameras cameras;
        auto app = StartApp();
        // Quotes, tags and a line break check that the text reaches the box unchanged and is not
        // read as markup.
        const QString text = QStringLiteral("File \"<b>x</b>.qx\"\nsecond line");
        ModalAnswers answers;
        answers.When<QMessageBox>([&](QMessageBox& box) {
            QCOMPARE(box.text(), text);
            QCOMPARE(box.textFormat(), Qt::PlainText);
            QCOMPARE(box.windowTitle(), QStringLiteral("caption"));
            QCOMPARE(box.icon(), QMessageBox::Warning);
            if (press == 0) {
                QTest::keyClick(&box, Qt::Key_Escape);
            } else {
                box.button(QMessageBox::StandardButton(press))->click();
            }
        });
        // MessageBox blocks in the box's own loop; the answer set up above clicks or presses Esc
        // from within it.
        const int got = TheUserInterface().MessageBox(text.toStdString(), "caption",
                                                      CUserInterface::Icon::Exclamation,
                                                      CUserInterface::Buttons(buttons));
        // Zero shows the box came within the time limit; otherwise the watch would have rejected
        // whatever modal window was up and `got` would not come from the button.
        QCOMPARE(answers.Missed(), 0);
        QCOMPARE(got, answer);
    }

    void aboutBox()
    {
        FakeCameras cameras;
        auto app = StartApp();
        ModalAnswers answers;
        QString title;
        // Any modal dialog matches, so the first one up after the trigger is taken as the About
        // box.
        answers.When<QDialog>([&](QDialog& dlg) {
            title = dlg.windowTitle();
            // Saves an image of the dialog into the folder set at build time by
            // VELANCAM_SCREENSHOT_DIR.
            dlg.grab().save(QStringLiteral(VELANCAM_SCREENSHOT_DIR "/velancam-about.png"));
            dlg.accept();
        });
        app->GetMainWnd()->FindMenuItem(ID_APP_ABOUT)->trigger();
        // The title stays empty if no dialog came, so a missing box fails here.
        QCOMPARE(title, QStringLiteral("About VELANCAM-SX"));
    }
};

// Creates the QApplication and runs each private slot in order, initTestCase once and init before
// each test.
QTEST_MAIN(MainFrameTest)
#include "MainFrameTest.moc"
