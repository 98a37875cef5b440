// A second start of the program hands its settings file to the one already running, which
// opens it as File > Open does; the real program is started for the second start.

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "GuiTestSupport.h"
#include "app/AppDocument.h"
#include "app/MainFrame.h"
#include "app/SingleInstance.h"
#include "app/TalvoApp.h"
#include "model/SettingsFile.h"

namespace {

QString WriteSettingsFile(const QString& path)
{
    SettingsValues values{};
    for (int i = 0; i < PARAM_COUNT; ++i) {
        values[i] = 2;
    }
    const std::vector<uint8_t> bytes = EncodeSettings(values);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    }
    return path;
}

// The program started as a user would, from `folder`, in the test's runtime folder. Runs
// while the test's event loop serves; the exit status, or -1 when it did not end.
int RunSecondStart(const QStringList& args, const QString& folder)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VELANCAM_TEST_CONNECTION"), QStringLiteral("cancel"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(folder);
    p.start(QStringLiteral(VELANCAM_PATH), args);
    if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 30000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

}  // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        UseTemporaryProfile();
        // The runtime folder is this test's own: no program of the user's answers here.
        QVERIFY(m_runtime.isValid());
        QFile::setPermissions(m_runtime.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    }
    void cleanup() { ResetCameraData(); }

    // A file named on a second start, relative to where it was started, is opened by the
    // running program, once no camera work is in the way; the second start ends at once with
    // success.
    void secondStartHandsItsFileOver()
    {
        FakeCameras cameras;
        bool started = false;
        auto app = StartApp(QStringLiteral("velancam"), {}, {}, {}, &started);
        QVERIFY(started);
        CSingleInstance instance;
        QCOMPARE(instance.ClaimOrHandOver(QString()), CSingleInstance::Claim::Claimed);
        instance.ServeApp(*app);

        QTemporaryDir folder;
        const QString file = WriteSettingsFile(folder.filePath(QStringLiteral("handed.qx")));
        const int framesBefore = cameras.Frames(1);
        QCOMPARE(RunSecondStart({QStringLiteral("handed.qx")}, folder.path()), 0);
        QTRY_COMPARE(app->GetDocument()->GetPathName(), file);
        QCOMPARE(theCameraData.GetValue(0, 0), 2);
        QCOMPARE(cameras.Frames(1) - framesBefore, 53);  // sent as File > Open sends it

        // Without a file the running window only comes to the front.
        QCOMPARE(RunSecondStart({}, folder.path()), 0);
        QTRY_COMPARE(instance.Pending(), 0);
        QCOMPARE(app->GetDocument()->GetPathName(), file);

        // A request that comes while the camera is at work waits for the work to end.
        WriteSettingsFile(folder.filePath(QStringLiteral("later.qx")));
        struct Holding : CCameraJob {
            bool CancelRequested() override { return false; }
        } job;
        theCameraData.SetJob(&job);  // the camera is busy with it
        QProcess p;
        p.setWorkingDirectory(folder.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("VELANCAM_TEST_CONNECTION"), QStringLiteral("cancel"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VELANCAM_PATH), {QStringLiteral("later.qx")});
        QTRY_COMPARE(instance.Pending(), 1);
        QTest::qWait(300);
        QCOMPARE(instance.Pending(), 1);  // still waiting
        theCameraData.SetJob(nullptr);
        QTRY_COMPARE(instance.Pending(), 0);
        QTRY_VERIFY(app->GetDocument()->GetPathName().endsWith(QStringLiteral("later.qx")));
        QTRY_COMPARE_WITH_TIMEOUT(p.state(), QProcess::NotRunning, 10000);
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
    }

    // A socket left behind by a program that ended without closing it is taken over; a peer
    // that is not the program is not obeyed.
    void leftoverSocketAndStrangers()
    {
        const QString path = m_runtime.filePath(QStringLiteral("leftover.socket"));
        {
            QFile stale(path);
            QVERIFY(stale.open(QIODevice::WriteOnly));  // a file where the socket was
        }
        CSingleInstance instance(path);
        QCOMPARE(instance.ClaimOrHandOver(QString()), CSingleInstance::Claim::Claimed);
        QStringList requests;
        instance.SetHandler([&](const QString& file) { requests << file; });

        QLocalSocket stranger;
        stranger.connectToServer(path);
        QVERIFY(stranger.waitForConnected(3000));
        stranger.write(QByteArray(4, '\xff') + QByteArray("garbage"));
        stranger.flush();
        QTRY_COMPARE(stranger.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(requests, QStringList());
    }

private:
    QTemporaryDir m_runtime;
};

QTEST_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
