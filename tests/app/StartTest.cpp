// Start-up and shutdown of the program: the connection, the first read, a settings file named
// on the command line, the last COM port in the profile, and the exit statuses.

#include <QLabel>
#include <QProcess>
#include <QSlider>
#include <QTableWidget>
#include <QtTest>

#include "GuiTestSupport.h"
#include "app/HostedView.h"
#include "app/Profile.h"
#include "app/Resources.h"
#include "app/SimulatedCamera.h"
#include "model/SettingsFile.h"
#include "panel/Readout.h"
#include "panel/TalvoView.h"

namespace {

int ProfileComPort()
{
    QSettings profile(ProfilePath(), QSettings::IniFormat);
    return profile.value(QStringLiteral("Settings/COM Port"), -1).toInt();
}

QString WriteSettingsFile(const QString& path, const SettingsValues& values)
{
    const std::vector<uint8_t> bytes = EncodeSettings(values);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    }
    return path;
}

// Values a settings file could hold, different from the defaults and from the simulated camera.
SettingsValues FileValues()
{
    SettingsValues v{};
    for (int i = 0; i < PARAM_COUNT; ++i) {
        v[i] = 2;
    }
    return v;
}

struct ProcessRun {
    int status = -1;
    QString err;
};

ProcessRun RunProgram(const QStringList& args, const QString& answer)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), qEnvironmentVariable("XDG_CONFIG_HOME"));
    if (answer.isEmpty()) {
        env.remove(QString::fromLatin1(CONNECTION_ANSWER_VARIABLE));
    } else {
        env.insert(QString::fromLatin1(CONNECTION_ANSWER_VARIABLE), answer);
    }
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VELANCAM_PATH), args);
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardError())};
}

}  // namespace

class StartTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        UseTemporaryProfile();
        // Ports come from the profile here, never from the environment of whoever runs this.
        for (int port = 1; port <= 10; ++port) {
            qunsetenv(QStringLiteral("VELANCAM_COM%1").arg(port).toLatin1().constData());
        }
    }
    void init()
    {
        ClearProfile();
        ResetCameraData();
    }
    void cleanup() { ResetCameraData(); }

    // The whole program against the simulated camera served by its own thread: on a
    // pseudo-terminal with COM 1 pointed at it through the profile, and on the line inside the
    // process that systems without pseudo-terminals use. Every readable parameter is read, the
    // window shows them, and File > Exit records COM port 1.
    void startAgainstSimulatedCamera_data()
    {
        QTest::addColumn<bool>("inProcess");
        QTest::newRow("pseudo-terminal") << false;
        QTest::newRow("in-process line") << true;
    }
    void startAgainstSimulatedCamera()
    {
        QFETCH(bool, inProcess);
        CSimulatedCamera camera(inProcess ? CSimulatedCamera::Carrier::InProcess
                                          : CSimulatedCamera::Carrier::Native);
        camera.Model().SetParamValue(5, 321);  // GAIN LEVEL, not its default; before its thread
        std::string error;
        QVERIFY2(camera.Start(error), error.c_str());
        if (inProcess) {
            QVERIFY(camera.DevicePath().empty());
            camera.ConnectAsComOne(theCameraData);
        } else {
            // Not through the environment, which would outlive this test.
            OpenProfile().setValue(QStringLiteral("Ports/COM1"),
                                   QString::fromStdString(camera.DevicePath()));
        }

        bool started = false;
        auto app = StartApp(QStringLiteral("velancam"), {}, {}, {}, &started, true);
        QVERIFY(started);
        CMainFrame& frame = *app->GetMainWnd();
        QVERIFY(frame.isVisible());
        // The panel's first update names the window with the application's title.
        QCOMPARE(frame.windowTitle(), QStringLiteral(" VELANCAM-SX"));
        QCOMPARE(frame.size(), QSize(960, 630));
        QVERIFY(frame.acceptDrops());
        Idle();
        QCOMPARE(frame.GetStatusText(), QStringLiteral("Ready"));
        QCOMPARE(frame.GetComPaneText(), QStringLiteral("COM1"));
        // The control panel shows what was read: GAINLEVEL's slider and read-out.
        auto* hosted = static_cast<CHostedView*>(frame.GetActiveView());
        auto* panel = static_cast<CTalvoView*>(hosted->Content());
        QCOMPARE(static_cast<QSlider*>(panel->Control(1024))->value(), 321);
        QCOMPARE(static_cast<QLabel*>(panel->Control(1025))->text(),
                 QString::fromStdString(FormatReadout(5, 1024, 321)));
        QVERIFY(!app->GetDocument()->IsModified());

        // A picture of the window for people to look at.
        frame.grab().save(QStringLiteral(VELANCAM_SCREENSHOT_DIR "/velancam-main.png"));

        frame.FindMenuItem(ID_APP_EXIT)->trigger();
        QVERIFY(!frame.isVisible());
        app->ExitInstance();
        QCOMPARE(ProfileComPort(), 1);

        theCameraData.ClosePort();
        theCameraData.SetPlatform(nullptr);
        camera.Stop();
        QCOMPARE(camera.FramesAccepted(), 83);
        for (int i = 0; i < PARAM_COUNT; ++i) {
            if (g_paramTable[i].flags & PF_READ) {
                QCOMPARE(theCameraData.GetValue(i, 0), camera.Model().ParamValue(i));
            }
        }
    }

    // A settings file named on the command line over COM: no read, the file's values are
    // shown and sent.
    void commandLineFileOverCom()
    {
        QTemporaryDir dir;
        const QString file =
            WriteSettingsFile(dir.filePath(QStringLiteral("start.qx")), FileValues());
        FakeCameras cameras;
        bool started = false;
        auto app = StartApp(QStringLiteral("velancam"), {}, {}, file.toStdString(), &started);
        QVERIFY(started);
        QCOMPARE(cameras.Frames(1), 53);  // only the file's values, sent
        QCOMPARE(theCameraData.GetValue(0, 0), 2);
        QCOMPARE(app->GetDocument()->GetPathName(), file);
        QCOMPARE(app->GetMainWnd()->windowTitle(), QStringLiteral("VELANCAM-SX"));
    }

    // The Camera Link path: read even with a file named, before the file is opened; the COM
    // indicator shows " ?" while the camera answers.
    void cameraLinkPath()
    {
        QTemporaryDir dir;
        const QString file =
            WriteSettingsFile(dir.filePath(QStringLiteral("start.qx")), FileValues());
        bool started = false;
        auto app = StartApp(QStringLiteral("velancam"), {CCommSelectDlg::IDC_OTHER_FACTORY},
                            QStringLiteral(CLSERSIM_PATH), file.toStdString(), &started);
        QVERIFY(started);
        QVERIFY(CCommPort::IsCameraLinkOpen());
        // Camera information rows are not in the file: they come from the camera's read.
        QVERIFY(theCameraData.GetValue(60, 0) != theCameraData.GetDefault(60, 0));
        QCOMPARE(theCameraData.GetValue(0, 0), 2);  // then the file
        Idle();
        QCOMPARE(app->GetMainWnd()->GetComPaneText(), QStringLiteral(" ?"));
        app->GetMainWnd()->FindMenuItem(ID_READ_FROM_CAMERA)->trigger();
        QVERIFY(app->GetDocument()->IsModified());  // the read worked
    }

    // COM 3 chosen but not there: its error box, no read, the window all the same, and 3 in
    // the profile at exit.
    void portThatDoesNotOpen()
    {
        FakeCameras cameras;  // ports 1, 2 and 5 only
        ModalAnswers answers;
        answers.Box(QMessageBox::Ok);
        bool started = false;
        auto app =
            StartApp(QStringLiteral("velancam"), {CCommSelectDlg::IDC_COM1 + 2}, {}, {}, &started);
        QVERIFY(started);
        QCOMPARE(answers.texts,
                 QStringList{QStringLiteral("ERROR - Can not open communciation port.")});
        QCOMPARE(cameras.Frames(1), 0);
        Idle();
        QCOMPARE(app->GetMainWnd()->GetComPaneText(), QStringLiteral(" ?"));
        app.reset();  // the program ends
        QCOMPARE(ProfileComPort(), 3);
    }

    // A start-up read that does not get every setting (the camera does not answer, or the
    // operator stops it): the window says its values are not the camera's, and the COM pane
    // whether the camera answered, until Read From Camera works.
    void startUpReadThatDoesNotFinish_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("comPane");
        QTest::addColumn<QString>("status");
        QTest::newRow("silent camera")
            << true
            << QStringList{QStringLiteral(
                   "ERROR - Communication time out detected.\nCheck the connection.")}
            << "COM1 - no answer"
            << "Ready";
        QTest::newRow("stopped") << false << QStringList{} << "COM1"
                                 << "Reading stopped: 10 of 83 parameters read from the camera.";
    }

    void startUpReadThatDoesNotFinish()
    {
        QFETCH(bool, silent);
        QFETCH(QStringList, boxes);
        QFETCH(QString, comPane);
        QFETCH(QString, status);
        FakeCameras cameras;
        cameras.hosts[1]->Faults().silent = silent;
        ModalAnswers answers;
        answers.Box(QMessageBox::Ok);
        std::unique_ptr<CTalvoApp> app;
        {
            std::optional<StopAfterFrames> stop;
            if (!silent) {
                stop.emplace(cameras, 10);
            }
            bool started = false;
            app = StartApp(QStringLiteral("velancam"), {}, {}, {}, &started, true);
            QVERIFY(started);
        }
        QCOMPARE(answers.texts, boxes);
        CMainFrame& frame = *app->GetMainWnd();
        Idle();
        // The panel names the window; the marker follows the name.
        QCOMPARE(frame.windowTitle(), QStringLiteral(" VELANCAM-SX - not read from the camera"));
        QCOMPARE(frame.ValuesPane()->text(), QStringLiteral("Not read from the camera"));
        QCOMPARE(frame.GetComPaneText(), comPane);
        QCOMPARE(frame.GetStatusText(), status);

        cameras.hosts[1]->Faults().silent = false;
        frame.FindMenuItem(ID_READ_FROM_CAMERA)->trigger();
        Idle();
        QCOMPARE(frame.windowTitle(), QStringLiteral(" VELANCAM-SX"));
        QCOMPARE(frame.ValuesPane()->text(), QStringLiteral("Camera values"));
        QCOMPARE(frame.GetComPaneText(), QStringLiteral("COM1"));
        QCOMPARE(frame.ComPane()->toolTip(), QString());
    }

    // A settings file that cannot be read ends the start-up: reported, port closed, no window.
    void unreadableCommandLineFile()
    {
        FakeCameras cameras;
        ModalAnswers answers;
        answers.Box(QMessageBox::Ok);
        bool started = true;
        auto app = StartApp(QStringLiteral("velancam"), {}, {}, "/nonexistent/start.qx", &started);
        QVERIFY(!started);
        QCOMPARE(app->GetExitCode(), int(EXIT_START_FAILED));
        QCOMPARE(answers.texts, QStringList{QStringLiteral("Cannot open the settings file "
                                                           "\"/nonexistent/start.qx\".\n"
                                                           "The file does not exist.")});
        QVERIFY(app->GetMainWnd() == nullptr);
        QVERIFY(!theCameraData.IsComOpen());
    }

    // The program as a process: cancelling the connection dialog ends it with status 1 and
    // records COM port 0; usage errors and help need no dialog at all.
    void programExitStatus_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("comPort");
        QTest::newRow("cancelled") << QStringList{} << "cancel" << 1 << 0;
        QTest::newRow("cancelled, file named") << QStringList{"x.qx"} << "cancel" << 1 << 0;
        QTest::newRow("help") << QStringList{"--help"} << "" << 0 << -1;
        QTest::newRow("unknown option") << QStringList{"--fast"} << "" << 64 << -1;
        QTest::newRow("two files") << QStringList{"a.qx", "b.qx"} << "" << 64 << -1;
    }

    void programExitStatus()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, answer);
        QFETCH(int, status);
        QFETCH(int, comPort);
        const ProcessRun run = RunProgram(args, answer);
        QCOMPARE(run.status, status);
        QCOMPARE(ProfileComPort(), comPort);
    }
};

QTEST_MAIN(StartTest)
#include "StartTest.moc"
