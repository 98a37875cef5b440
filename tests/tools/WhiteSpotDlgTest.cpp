// The white-spot window as a technician uses it, against the simulated camera.

#include <QAbstractButton>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QtTest>

#include "app/GuiTestSupport.h"
#include "support/FramedMessages.h"
#include "support/RecordingUi.h"
#include "tools/WhiteSpotDlg.h"

// Drives CWhiteSpotDlg through its widgets against FakeCameras, with RecordingUi capturing message
// boxes so none blocks the run.
class WhiteSpotDlgTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { UseTemporaryProfile(); }

    void thresholdDetectAndTheList()
    {
        FakeCameras cameras;
        RecordingUi ui;
        QCOMPARE(theCameraData.OpenComPort(1, 9600), 0);
        // Parameter 50 holds the threshold; 20 gives the bar a known starting position.
        cameras.models[1]->SetParamValue(50, 20);

        std::unique_ptr<QDialog> made(MakeWhiteSpotDlg(theCameraData, nullptr));
        auto& dlg = static_cast<CWhiteSpotDlg&>(*made);
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QStringLiteral("WHITE SPOT DETECT MENU"));
        auto* readout = qobject_cast<QLabel*>(dlg.GetDlgItem(IDC_WS_THRESHOLD_TEXT));
        // On opening the read-out ends in a newline; after a change it is padded with blanks
        // instead, as checked below.
        QCOMPARE(readout->text(), QStringLiteral("20\n"));
        for (int id : {IDC_WS_THRESHOLD, IDC_WS_DETECT, IDC_WS_READ, IDC_WS_LIST, IDC_WS_CLOSE}) {
            // Every control must carry a non-empty accessible name.
            QVERIFY(!dlg.GetDlgItem(id)->accessibleName().isEmpty());
        }

        // A page step to the right writes 30 to the camera.
        auto* bar = qobject_cast<QScrollBar*>(dlg.GetDlgItem(IDC_WS_THRESHOLD));
        // One page step moves the bar from 20 to 30, and the dialog writes the new value to
        // parameter 50 at once.
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QCOMPARE(cameras.models[1]->ParamValue(50), 30);
        QCOMPARE(bar->value(), 30);
        QCOMPARE(readout->text(), QStringLiteral(" 30 "));

        QTest::mouseClick(qobject_cast<QAbstractButton*>(dlg.GetDlgItem(IDC_WS_DETECT)),
                          Qt::LeftButton);
        QVERIFY(dlg.IsPolling());
        // Closing hides the window; polling goes on until the camera is done.
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QVERIFY(!dlg.isVisible());
        QVERIFY(dlg.IsPolling());
        // Virtual time is moved past the detection run and the poll tick is called directly rather
        // than waiting for the real timer.
        cameras.platform.Virtual().Advance(CameraModel::WHITE_SPOT_DETECTION_MS);
        dlg.Tool().OnTimer(WS_TIMER_POLL);
        QVERIFY(!dlg.IsPolling());
        // Finishing shows exactly one box, and the list holds one newline-ended line per spot in
        // the dialog's spot map.
        QCOMPARE(ui.boxes.size(), size_t{1});
        QCOMPARE(ui.boxes[0].text, std::string("Detect is finished."));
        const QString list =
            qobject_cast<QPlainTextEdit*>(dlg.GetDlgItem(IDC_WS_LIST))->toPlainText();
        QVERIFY(list.startsWith(QStringLiteral("No. 1: x = ")));
        QVERIFY(!dlg.SpotMap()->Spots().empty());
        QCOMPARE(static_cast<int>(dlg.SpotMap()->Spots().size()),
                 static_cast<int>(list.count('\n')));
    }

    void silentCameraStopsThePollingOnce()
    {
        FakeCameras cameras;
        RecordingUi ui;
        QCOMPARE(theCameraData.OpenComPort(1, 9600), 0);
        std::unique_ptr<QDialog> made(MakeWhiteSpotDlg(theCameraData, nullptr));
        auto& dlg = static_cast<CWhiteSpotDlg&>(*made);
        // Detection is started without showing the dialog, then the camera's responder goes
        // silent.
        dlg.Tool().OnDetect();
        cameras.hosts[1]->Session().Responder().GetFaults().silent = true;
        // Three ticks still give only one box: polling ends and the state text reports that no
        // answer came.
        for (int i = 0; i < 3; ++i) {
            dlg.Tool().OnTimer(WS_TIMER_POLL);
        }
        QVERIFY(!dlg.IsPolling());
        QCOMPARE(ui.boxes.size(), size_t{1});
        QCOMPARE(dlg.StateText(), QString::fromLatin1(WS_TEXT_NO_ANSWER));
    }
};

QTEST_MAIN(WhiteSpotDlgTest)
#include "WhiteSpotDlgTest.moc"
