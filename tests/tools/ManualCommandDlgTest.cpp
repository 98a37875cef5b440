// The manual command window as a service technician uses it, against the simulated camera.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "app/AppDocument.h"
#include "app/GuiTestSupport.h"
#include "app/MainFrame.h"
#include "app/Resources.h"
#include "app/TalvoApp.h"
#include "support/FramedMessages.h"
#include "tools/ManualCommandDlg.h"

// Qt Test runs these slots in declaration order; each test builds its own FakeCameras and reaches
// camera 1 through the shared theCameraData object.
class ManualCommandDlgTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests so that settings the dialog or application save go to a
    // throw-away profile.
    void initTestCase() { UseTemporaryProfile(); }

    void typedMessagesGoOutAsCapitalsAndRepliesShow()
    {
        FakeCameras cameras;
        // Opens port 1 at 9600 baud without starting the application and expects 0 for success;
        // parameter 7 is then set so the Read below has a known reply.
        QCOMPARE(theCameraData.OpenComPort(1, 9600), 0);
        cameras.models[1]->SetParamValue(7, 976);
        FakeLine& line = *cameras.platform.Line(1);
        // Drops the traffic of opening the port so HostBytes holds only what the dialog sends.
        line.ClearEvents();

        std::unique_ptr<QDialog> made = MakeManualCommandDlg(theCameraData, nullptr);
        auto& dlg = static_cast<CManualCommandDlg&>(*made);
        dlg.show();
        QLineEdit* edit =
            static_cast<QComboBox*>(dlg.GetDlgItem(CManualCommandDlg::IDC_TRANSMISSION))
                ->lineEdit();
        // Typed in lower case; the next check shows the dialog keeps the field in capitals.
        QTest::keyClicks(edit, QStringLiteral("01ff8111000000"));
        QCOMPARE(dlg.TransmissionText(), QStringLiteral("01FF8111000000"));
        QTest::keyClick(edit, Qt::Key_Return);  // Enter is Read
        QCOMPARE(dlg.ReceivedText(), QStringLiteral("03D000"));
        // Exactly one framed message left the host, so Read sends the command once.
        QCOMPARE(FramedMessages(line.HostBytes()).size(), size_t{1});
        QCOMPARE(FramedMessages(line.HostBytes()), std::vector<std::string>{"01FF8111000000"});

        // Cleared again so the Send checks below see only the second message.
        line.ClearEvents();
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("01FF011104D200"));
        QTest::mouseClick(static_cast<QPushButton*>(dlg.GetDlgItem(CManualCommandDlg::IDC_SEND)),
                          Qt::LeftButton);
        // Send waits only for the acknowledgement, so the reply field stays empty; the model then
        // holds 1234 in parameter 7.
        QCOMPARE(dlg.ReceivedText(), QString());
        QCOMPARE(FramedMessages(line.HostBytes()), std::vector<std::string>{"01FF011104D200"});
        QCOMPARE(cameras.models[1]->ParamValue(7), 1234);

        // The messages sent come back with Up, most recent first.
        edit->clear();
        // Each Down press steps one entry further back, so the second press reaches the first
        // message sent.
        QTest::keyClick(edit, Qt::Key_Down);
        QCOMPARE(dlg.TransmissionText(), QStringLiteral("01FF011104D200"));
        QTest::keyClick(edit, Qt::Key_Down);
        QCOMPARE(dlg.TransmissionText(), QStringLiteral("01FF8111000000"));
        // The log keeps entries oldest first, so index 0 is the Read.
        QCOMPARE(dlg.LogLines().size(), 2);
        QVERIFY(
            dlg.LogLines()[0].endsWith(QStringLiteral("Read \"01FF8111000000\": reply 03D000")));
    }

    // Opened from the menu of the service configuration; closing it, by Exit or the close box,
    // reads every parameter again.
    void closingReadsEverything()
    {
        FakeCameras cameras;
        auto app = StartApp(QStringLiteral("velancam-service"));
        QVERIFY(app);
        const int framesAtStart = cameras.Frames(1);
        // The menu trigger below opens the dialog modally and blocks in its event loop; this
        // zero-delay timer is queued first so it fires inside that loop and presses Exit, and the
        // dynamic_cast skips the click if another modal window is active.
        QTimer::singleShot(0, [] {
            if (auto* dlg = dynamic_cast<CManualCommandDlg*>(QApplication::activeModalWidget())) {
                QCOMPARE(dlg->windowTitle(), QStringLiteral("Manual Command"));
                static_cast<QPushButton*>(dlg->GetDlgItem(CManualCommandDlg::IDC_EXIT))->click();
            }
        });
        app->GetMainWnd()->FindMenuItem(ID_MANUAL_COMMAND)->trigger();
        // Each closing adds 83 frames on camera 1, the count expected for reading every parameter
        // again.
        QCOMPARE(cameras.Frames(1), framesAtStart + 83);

        QTimer::singleShot(0, [] {
            if (QWidget* dlg = QApplication::activeModalWidget()) {
                // close() takes the same path as the title-bar close box, so this second opening
                // must cost the same frames.
                dlg->close();  // the close box
            }
        });
        app->GetMainWnd()->FindMenuItem(ID_MANUAL_COMMAND)->trigger();
        QCOMPARE(cameras.Frames(1), framesAtStart + 2 * 83);
    }
};

QTEST_MAIN(ManualCommandDlgTest)
#include "ManualCommandDlgTest.moc"
