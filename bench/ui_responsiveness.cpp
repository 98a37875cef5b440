// How long the desktop program's interface thread goes without processing events while it
// works with the camera: during a read of all parameters from velancam-sim on a 9600-baud line,
// and during the failure of a single write to a camera that does not answer (about 4 s of
// retries). A timer ticking every millisecond stands for the events; the longest gap between
// two ticks is printed in milliseconds. Goal: at most 50 ms each.
//
// Usage: ui_responsiveness [path/to/velancam-sim]   (offscreen unless a display is set)

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <QEventLoop>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/AppDocument.h"
#include "app/AppOptions.h"
#include "app/TalvoApp.h"
#include "model/CameraData.h"
#include "support/SimProcess.h"

namespace {

// Records the longest time between two ticks of a 1-ms timer while it runs.
class GapMeter {
public:
    GapMeter()
    {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
    }
    void Start()
    {
        m_gaps.clear();
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    // Stops counting (a message box of the result is not camera work).
    void Stop() { m_timer.stop(); }
    qint64 Longest() const { return m_longest; }
    // The gap that 99 % of all gaps do not exceed.
    qint64 Percentile99() const
    {
        if (m_gaps.empty()) {
            return 0;
        }
        std::vector<qint64> sorted = m_gaps;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
    }
    std::string Figures() const
    {
        char text[96];
        std::snprintf(text, sizeof text, "longest event-loop gap %lld ms (99 %% within %lld ms)",
                      static_cast<long long>(m_longest), static_cast<long long>(Percentile99()));
        return text;
    }

private:
    void Tick()
    {
        const qint64 now = m_clock.elapsed();
        m_gaps.push_back(now - m_last);
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
        if (QApplication::activeModalWidget() != nullptr &&
            qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr) {
            Stop();
        }
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    std::vector<qint64> m_gaps;
};

// Answers every message box with OK.
void AnswerMessageBoxes()
{
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            box->button(QMessageBox::Ok)->click();
        }
    });
    timer->start(50);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const std::string simPath = argc > 1 ? argv[1] : VELANCAM_SIM_PATH;
    SimProcess paced;
    SimProcess silent;
    if (!paced.Start(simPath, {"--baud", "9600"}) ||
        !silent.Start(simPath, {"--fault", "silent"})) {
        std::fprintf(stderr, "ui_responsiveness: cannot start %s\n", simPath.c_str());
        return 1;
    }
    setenv("VELANCAM_COM1", paced.DevicePath().c_str(), 1);
    setenv("VELANCAM_COM2", silent.DevicePath().c_str(), 1);
    setenv(CONNECTION_ANSWER_VARIABLE, "open", 1);  // COM 1

    QApplication qapp(argc, argv);
    CTalvoApp app(QStringLiteral("velancam"));
    QElapsedTimer startUp;
    startUp.start();
    if (!app.InitInstance(AppOptions{})) {
        std::fprintf(stderr, "ui_responsiveness: the program did not start\n");
        return 1;
    }
    std::printf("start-up with its read of all parameters: %.2f s\n",
                static_cast<double>(startUp.elapsed()) / 1000.0);
    AnswerMessageBoxes();
    GapMeter meter;

    // What the machine itself allows: the same meter with the program idle in its event loop.
    {
        meter.Start();
        QEventLoop idle;
        QTimer::singleShot(2000, &idle, &QEventLoop::quit);
        idle.exec();
        meter.Stop();
        std::printf("idle event loop (this machine's own jitter): %s\n", meter.Figures().c_str());
    }

    // Three rounds each: a machine shared with other work stalls now and then on its own.
    constexpr int kRounds = 3;
    QElapsedTimer clock;
    std::vector<qint64> readAll;
    std::vector<qint64> silentCamera;
    for (int round = 0; round < kRounds; ++round) {
        theCameraData.OpenComPort(1, 9600);
        meter.Start();
        clock.start();
        app.GetDocument()->OnReadFromCamera();
        meter.Stop();
        std::printf("read-all at 9600 baud: %.2f s, %s\n",
                    static_cast<double>(clock.elapsed()) / 1000.0, meter.Figures().c_str());
        readAll.push_back(meter.Longest());

        theCameraData.OpenComPort(2, 9600);
        meter.Start();
        clock.start();
        const int r = app.GetDocument()->Core().SendParam(5, 1);
        meter.Stop();
        std::printf("silent camera, one write (result %d): %.2f s, %s\n", r,
                    static_cast<double>(clock.elapsed()) / 1000.0, meter.Figures().c_str());
        silentCamera.push_back(meter.Longest());
    }
    std::sort(readAll.begin(), readAll.end());
    std::sort(silentCamera.begin(), silentCamera.end());
    const qint64 readAllGap = readAll[kRounds / 2];
    const qint64 silentGap = silentCamera[kRounds / 2];
    std::printf(
        "median longest gap: read-all %lld ms, silent camera %lld ms; goal, at most 50 ms "
        "each: %s\n",
        static_cast<long long>(readAllGap), static_cast<long long>(silentGap),
        readAllGap <= 50 && silentGap <= 50 ? "met" : "not met");
    return 0;
}
