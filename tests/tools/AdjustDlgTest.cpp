// The factory adjustment window as a technician uses it, against the simulated camera.

#include <QAbstractButton>
#include <QLabel>
#include <QScrollBar>
#include <QtTest>

#include "app/GuiTestSupport.h"
#include "support/FramedMessages.h"
#include "support/RecordingUi.h"
#include "tools/AdjustDlg.h"

namespace {

const std::vector<std::string> kRestore = {"00FF0203000000", "00FF020F000000", "00FF0218020000",
                                           "00FF0163000000", "00FF020D000000"};

// Looks up a dialog control by its resource id as a button, so the test can click it or read
// whether it is checked.
QAbstractButton* Button(CAdjustDlg& dlg, int id)
{
    return qobject_cast<QAbstractButton*>(dlg.GetDlgItem(id));
}

// Reads a static text by its resource id; the id must name a QLabel.
QString Text(CAdjustDlg& dlg, int id)
{
    return qobject_cast<QLabel*>(dlg.GetDlgItem(id))->text();
}

// Runs the timer that is due, as the window's own would after its period. False when none is.
bool RunDueTimer(CAdjustDlg& dlg, FakeCameras& cameras)
{
    // Checked in this order and only the first active timer runs, so one call advances the
    // adjustment by exactly one step. The evaluate period of 1200 is what MeasurementPeriodMs
    // gives for 12 frames.
    static constexpr std::pair<int, int> kTimers[] = {
        {ADJ_TIMER_START, ADJ_START_MS},
        {ADJ_TIMER_PAUSE, ADJ_PAUSE_MS},
        {ADJ_TIMER_EVALUATE, 1200},
    };
    for (const auto& [id, period] : kTimers) {
        if (dlg.IsTimerActive(id)) {
            // The virtual clock moves before the handler runs, so the simulated camera has had the
            // whole period to finish its work, as it would with the window's real timer.
            cameras.platform.Virtual().Advance(period);
            // Calls the handler directly instead of waiting on Qt's event loop, so the test
            // neither sleeps nor depends on real time.
            dlg.Tool().OnTimer(id);
            return true;
        }
    }
    return false;
}

}  // namespace

class AdjustDlgTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this once, before the first test slot.
    void initTestCase() { UseTemporaryProfile(); }

    void automaticAdjustmentRunsToItsEnd()
    {
        FakeCameras cameras;
        RecordingUi ui;
        // 0 is what a successful open returns.
        QCOMPARE(theCameraData.OpenComPort(1, 9600), 0);
        CameraModel& camera = *cameras.models[1];
        // Parameter 12 is what the window shows at control 1027 and on the gain scroll bar, which
        // is why the text below reads " 300 ".
        camera.SetParamValue(12, 300);  // well off target: the adjustment has work to do

        std::unique_ptr<QDialog> made(MakeAdjustDlg(theCameraData, nullptr));
        auto& dlg = static_cast<CAdjustDlg&>(*made);
        // The window must be shown, because isVisible is false for a widget that was never shown;
        // without this the hidden-control check and the close check would pass for the wrong
        // reason.
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QStringLiteral("ADJUST"));
        QCOMPARE(Text(dlg, IDC_ADJ_VENDOR), QStringLiteral("NORVIK INC."));
        QCOMPARE(Text(dlg, IDC_ADJ_MODEL), QStringLiteral("VELANCAM-SX"));
        QCOMPARE(Text(dlg, IDC_ADJ_SERIAL_SHOWN), QStringLiteral("21X00417"));
        QCOMPARE(Text(dlg, IDC_ADJ_VERSION), QStringLiteral("1.0.3.2"));
        // Before any measurement the levels show a placeholder instead of a number.
        QCOMPARE(Text(dlg, IDC_ADJ_LEVEL_FIRST + 1), QStringLiteral("***.**"));
        QCOMPARE(Text(dlg, 1027), QStringLiteral(" 300 "));
        QCOMPARE(Text(dlg, 1195), QStringLiteral("60"));
        QVERIFY(Button(dlg, IDC_ADJ_DIGIT8)->isChecked());
        QVERIFY(!dlg.GetDlgItem(IDC_ADJ_READ_RESET)->isVisible());
        // The map only pairs each id with its widget, so a failing check prints which control has
        // no accessible name.
        for (const auto& [id, widget] : std::map<int, QWidget*>{
                 {IDC_ADJ_DETECT, dlg.GetDlgItem(IDC_ADJ_DETECT)},
                 {IDC_ADJ_GAIN_LEFT, dlg.GetDlgItem(IDC_ADJ_GAIN_LEFT)},
                 {IDC_ADJ_START_X, dlg.GetDlgItem(IDC_ADJ_START_X)},
                 {IDC_ADJ_SERIAL, dlg.GetDlgItem(IDC_ADJ_SERIAL)}}) {
            QVERIFY2(!widget->accessibleName().isEmpty(), qPrintable(QString::number(id)));
        }
        QCOMPARE(ui.boxes.size(), size_t{0});

        // Clicking the detect button starts the automatic adjustment, and the button stays down
        // while it runs.
        QTest::mouseClick(Button(dlg, IDC_ADJ_DETECT), Qt::LeftButton);
        QVERIFY(Button(dlg, IDC_ADJ_DETECT)->isChecked());
        int ticks = 0;
        // The cap of 3 * 80 ticks stops a run that never finishes, and on failure the tick count
        // shows how far it got.
        while (RunDueTimer(dlg, cameras) && ticks < 3 * 80) {
            ++ticks;
        }
        QVERIFY2(ui.boxes.size() == 1, qPrintable(QString::number(ticks)));
        QCOMPARE(ui.boxes[0].text, std::string("Auto adjustment finish."));
        QCOMPARE(ui.boxes[0].caption, AppTitle());
        QVERIFY(!Button(dlg, IDC_ADJ_DETECT)->isChecked());  // popped out
        QVERIFY(!Button(dlg, IDC_ADJ_AUTO)->isChecked());
        QCOMPARE(dlg.Tool().GetState(), CAdjust::State::Idle);
        // The plot holds one point per adjustment cycle.
        QCOMPARE(dlg.Plot()->Points(), dlg.Tool().Cycles());

        // On target and flat, as the window shows it and as the camera holds it.
        const double green = Text(dlg, IDC_ADJ_LEVEL_FIRST + 1).toDouble();
        // Within 1 of 100, the same band in which AdjustGainStep counts green as on target.
        QVERIFY2(std::abs(green - 100) < 1, qPrintable(QString::number(green)));
        // Flat as IsFlat defines it: every channel within 5 of green.
        for (int k = 0; k < ADJ_CHANNELS; ++k) {
            QVERIFY(std::abs(Text(dlg, IDC_ADJ_LEVEL_FIRST + k).toDouble() - green) <= 5);
        }
        // The window's gain and the camera's parameter 12 have to agree, and the text at 1027
        // shows the same value.
        const int gain = qobject_cast<QScrollBar*>(dlg.GetDlgItem(IDC_ADJ_GAIN_LEFT))->value();
        QCOMPARE(camera.ParamValue(12), gain);
        QCOMPARE(Text(dlg, 1027), QStringLiteral(" %1 ").arg(gain));
        QCOMPARE(camera.Value(0, CameraModel::AREA_DSP, ADJ_REG_INDICATE_AREA), 1);
    }

    void closingMidCycleRestoresTheRegisters()
    {
        FakeCameras cameras;
        RecordingUi ui;
        QCOMPARE(theCameraData.OpenComPort(1, 9600), 0);
        // The fake line records the bytes the host sends, so the restore messages can be compared.
        FakeLine& line = *cameras.platform.Line(1);

        std::unique_ptr<QDialog> made(MakeAdjustDlg(theCameraData, nullptr));
        auto& dlg = static_cast<CAdjustDlg&>(*made);
        dlg.show();
        QTest::mouseClick(Button(dlg, IDC_ADJ_DETECT), Qt::LeftButton);
        QVERIFY(RunDueTimer(dlg, cameras));  // the measurement starts...
        QVERIFY(RunDueTimer(dlg, cameras));  // ...and is being taken
        QVERIFY(dlg.IsTimerActive(ADJ_TIMER_EVALUATE));

        // Cleared so that only the bytes sent by closing are compared.
        line.ClearEvents();
        QTest::mouseClick(Button(dlg, IDC_ADJ_CLOSE), Qt::LeftButton);
        QVERIFY(!dlg.isVisible());
        // The restore timer is checked as well: closing has to leave no timer behind that could
        // touch the camera later.
        for (const int id : {ADJ_TIMER_START, ADJ_TIMER_PAUSE, ADJ_TIMER_EVALUATE, ADJ_TIMER_RESTORE}) {
            QVERIFY(!dlg.IsTimerActive(id));
        }
        QCOMPARE(FramedMessages(line.HostBytes()), kRestore);

        // The window goes when the next one is made: once more.
        line.ClearEvents();
        // Destroying the dialog sends the restore messages a second time.
        made.reset();
        QCOMPARE(FramedMessages(line.HostBytes()), kRestore);
        QCOMPARE(ui.boxes.size(), size_t{0});
    }
};

// The class is declared in this source file, so its moc output has to be included here.
QTEST_MAIN(AdjustDlgTest)
#include "AdjustDlgTest.moc"
