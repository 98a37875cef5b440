// The desktop program stays alive during camera work: it repaints and runs its timers, shows
// progress with Cancel, and lets no input start a second exchange.

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>

#include "GuiTestSupport.h"
#include "app/AppDocument.h"
#include "app/GuiUserInterface.h"
#include "app/MainFrame.h"
#include "app/TalvoApp.h"
#include "support/FramedMessages.h"
#include "support/SimProcess.h"
#include "tools/AdjustDlg.h"
#include "ui/BusyState.h"
#include "ui/ProgressWnd.h"

namespace {

CBusyState& Busy()
{
    return dynamic_cast<CGuiUserInterface&>(TheUserInterface()).Busy();
}

// Counts the ticks of a fast timer and paint events of a widget while camera work runs.
class Liveliness : public QObject {
public:
    explicit Liveliness(QWidget* painted)
    {
        painted->installEventFilter(this);
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] { ++ticks; });
        m_timer.start();
    }
    int ticks = 0;
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        paints += e->type() == QEvent::Paint;
        return false;
    }

private:
    QTimer m_timer;
};

// Counts the host's ENQ bytes on the line.
struct EnqCounter {
    EnqCounter()
    {
        theCameraData.SetTrace([this](bool sent, const uint8_t* data, int count) {
            for (int i = 0; sent && i < count; ++i) {
                enqs += data[i] == 0x05;
            }
        });
    }
    ~EnqCounter() { theCameraData.SetTrace(nullptr); }
    int enqs = 0;
};

// Every byte the host sends.
struct SentBytes {
    SentBytes()
    {
        theCameraData.SetTrace([this](bool sent, const uint8_t* data, int count) {
            if (sent) {
                bytes.insert(bytes.end(), data, data + count);
            }
        });
    }
    ~SentBytes() { theCameraData.SetTrace(nullptr); }
    std::vector<uint8_t> bytes;
};

// Starts the program against a simulated camera with the given options behind COM 1.
std::unique_ptr<CTalvoApp> StartWithCamera(SimProcess& sim, const std::vector<std::string>& options,
                                           bool withPanel = false)
{
    if (!sim.Start(VELANCAM_SIM_PATH, options)) {
        return nullptr;
    }
    setenv("VELANCAM_COM1", sim.DevicePath().c_str(), 1);
    bool started = false;
    std::unique_ptr<CTalvoApp> app =
        StartApp(QStringLiteral("velancam"), {}, {}, {}, &started, withPanel);
    return started ? std::move(app) : nullptr;
}

}  // namespace

class ResponsiveTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { UseTemporaryProfile(); }
    void cleanup()
    {
        unsetenv("VELANCAM_COM1");
        ResetCameraData();
    }

    // A read of all parameters from a camera on a 9600-baud line takes about 2.8 s.
    void readAllKeepsTheWindowAliveAndStopsAtAParameterBoundary()
    {
        SimProcess sim;
        std::unique_ptr<CTalvoApp> app = StartWithCamera(sim, {"--baud", "9600"}, true);
        QVERIFY(app);
        CMainFrame* frame = app->GetMainWnd();
        Idle();

        QPushButton elsewhere(QStringLiteral("elsewhere"));
        elsewhere.show();
        frame->activateWindow();  // keys reach the window's shortcuts only when it is active
        QVERIFY(QTest::qWaitForWindowActive(frame));
        Liveliness alive(frame);
        int elsewhereClicks = 0;
        connect(&elsewhere, &QPushButton::clicked, [&] { ++elsewhereClicks; });

        QString heading;
        QString activity;
        int barMaximum = 0;
        bool windowUp = false;
        QTimer::singleShot(100, [&] {
            frame->update();  // something to repaint while the camera works
            QTest::mouseClick(&elsewhere, Qt::LeftButton);
            // A second read-all by its key, as the window system delivers it.
            QTest::keyClick(frame->windowHandle(), Qt::Key_R, Qt::ControlModifier);
        });
        QTimer::singleShot(800, [&] {
            CProgressWnd* w = Busy().Window();
            windowUp = w != nullptr && w->isVisible();
            if (w != nullptr) {
                heading = w->Heading();
                activity = w->Activity();
                barMaximum = w->Bar()->maximum();
                QTest::mouseClick(w->CancelButton(), Qt::LeftButton);
            }
        });
        ModalAnswers answers;  // none expected; answered so that a wrong one cannot hang
        answers.Box(QMessageBox::Ok);
        const int paintsBefore = alive.paints;
        int enqs = 0;
        {
            EnqCounter line;
            app->GetDocument()->OnReadFromCamera();
            enqs = line.enqs;
        }

        QVERIFY(windowUp);
        QCOMPARE(heading, QStringLiteral("Reading the camera's settings"));
        QVERIFY2(activity.startsWith(QStringLiteral("Reading ")) &&
                     activity.contains(QStringLiteral(" of 83: ")),
                 qPrintable(activity));
        QCOMPARE(barMaximum, 83);
        QVERIFY(alive.ticks > 20);  // the timer ran all along
        QVERIFY(alive.paints > paintsBefore);
        QCOMPARE(elsewhereClicks, 0);  // dropped, not postponed
        QCOMPARE(answers.texts, QStringList());
        Idle();
        QCOMPARE(elsewhereClicks, 0);
        QVERIFY(!Busy().IsBusy());
        QVERIFY(Busy().Window() == nullptr);

        // Stopped between two parameters: no error, not modified, the status bar says so.
        QVERIFY(!app->GetDocument()->IsModified());
        QCOMPARE(theCameraData.GetError(), 0);
        const QString note = frame->GetStatusText();
        QVERIFY2(note.startsWith(QStringLiteral("Reading stopped: ")) &&
                     note.endsWith(QStringLiteral(" of 83 parameters read from the camera.")),
                 qPrintable(note));
        Idle();
        QCOMPARE(frame->GetStatusText(), note);  // the idle text does not replace it
        // One exchange per parameter read: the panel's redraw from what was read wrote nothing.
        const QString count = note.section(QLatin1Char(' '), 2, 2);
        QCOMPARE(enqs, count.toInt());
    }

    // A camera that does not answer: the window says so while retrying, and Cancel ends the
    // retries after the attempt in progress with the camera's error, shown once.
    void silentCameraShowsItsRetriesAndCancelEndsThem()
    {
        SimProcess sim;
        std::unique_ptr<CTalvoApp> app = StartWithCamera(sim, {});
        QVERIFY(app);
        Idle();
        sim.Stop();  // the line stays, nobody answers
        SimProcess silent;
        QVERIFY(silent.Start(VELANCAM_SIM_PATH, {"--fault", "silent"}));
        setenv("VELANCAM_COM1", silent.DevicePath().c_str(), 1);
        QCOMPARE(theCameraData.OpenComPort(1, 9600), 0);

        ModalAnswers answers;
        answers.Box(QMessageBox::Ok);
        QString notice;
        QTimer* watch = new QTimer;
        watch->setInterval(10);
        connect(watch, &QTimer::timeout, [&] {
            CProgressWnd* w = Busy().Window();
            if (w != nullptr && !w->Notice().isEmpty() && notice.isEmpty()) {
                notice = w->Notice();
                QTest::mouseClick(w->CancelButton(), Qt::LeftButton);
            }
        });
        watch->start();
        EnqCounter line;
        QCOMPARE(app->GetDocument()->Core().SendParam(5, 10), -5);
        delete watch;

        QCOMPARE(notice, QStringLiteral("No answer from the camera - attempt 2 of 4"));
        QCOMPARE(line.enqs, 2);
        QTRY_COMPARE(answers.texts.size(), 1);
        QCOMPARE(answers.texts[0],
                 QStringLiteral("ERROR - Communication time out detected.\nCheck the connection."));
        QCOMPARE(answers.Missed(), 0);
    }

    // A measurement cycle of the ADJUST window talks to the camera for a second at 9600 baud;
    // releasing LEVEL DETECT START and CLOSE still take the operator's click meanwhile, and the
    // registers are put back once the exchange in progress is over.
    void adjustmentCycleStopsAndClosesWhileItTalks()
    {
        SimProcess sim;
        std::unique_ptr<CTalvoApp> app = StartWithCamera(sim, {"--baud", "9600"});
        QVERIFY(app);
        ModalAnswers answers;  // none expected; answered so that a wrong one cannot hang
        answers.Box(QMessageBox::Ok);
        app->GetDocument()->OnAdjust();
        auto* dlg = dynamic_cast<CAdjustDlg*>(app->GetDocument()->AdjustWindow());
        QVERIFY(dlg != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(dlg));
        auto* detect = qobject_cast<QAbstractButton*>(dlg->GetDlgItem(IDC_ADJ_DETECT));
        const auto timersIdle = [dlg] {
            return !dlg->IsTimerActive(ADJ_TIMER_START) && !dlg->IsTimerActive(ADJ_TIMER_PAUSE) &&
                   !dlg->IsTimerActive(ADJ_TIMER_EVALUATE);
        };
        // Clicks `target` once a tick of the cycle is at work (the camera busy, no timer due).
        const auto clickDuringTick = [&](QWidget* target) {
            bool clicked = false;
            QTimer probe;
            probe.setInterval(2);
            connect(&probe, &QTimer::timeout, [&] {
                if (!clicked && Busy().IsBusy() && timersIdle()) {
                    clicked = true;
                    QTest::mouseClick(target, Qt::LeftButton);
                }
            });
            probe.start();
            QTest::mouseClick(detect, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(clicked, 10000);
            QTRY_VERIFY(!Busy().IsBusy());
        };

        clickDuringTick(detect);
        QVERIFY(!detect->isChecked());
        QTest::qWait(300);  // long enough for a pause or a start tick to come
        QVERIFY(timersIdle());
        QCOMPARE(dlg->Tool().GetState(), CAdjust::State::Idle);

        SentBytes line;
        clickDuringTick(dlg->GetDlgItem(IDC_ADJ_CLOSE));
        QVERIFY(!dlg->isVisible());
        QTRY_VERIFY(!dlg->IsTimerActive(ADJ_TIMER_RESTORE));
        QTest::qWait(300);
        QVERIFY(timersIdle());
        const std::vector<std::string> sent = FramedMessages(line.bytes);
        const std::vector<std::string> restore = {"00FF0203000000", "00FF020F000000",
                                                  "00FF0218020000", "00FF0163000000",
                                                  "00FF020D000000"};
        QVERIFY(sent.size() > restore.size());
        QCOMPARE(std::vector<std::string>(sent.end() - restore.size(), sent.end()), restore);
        QCOMPARE(answers.texts, QStringList());
    }

    // Quick single exchanges never flash a window.
    void quickWorkShowsNoWindow()
    {
        SimProcess sim;
        std::unique_ptr<CTalvoApp> app = StartWithCamera(sim, {});
        QVERIFY(app);
        bool everShown = false;
        QTimer watch;
        watch.setInterval(1);
        connect(&watch, &QTimer::timeout, [&] { everShown |= Busy().Window() != nullptr; });
        watch.start();
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(app->GetDocument()->Core().SendParam(5, i), i == 0 ? 0 : 1);
        }
        QVERIFY(!everShown);
    }
};

QTEST_MAIN(ResponsiveTest)
#include "ResponsiveTest.moc"
