// The register editor's window as a service technician uses it, against the simulated camera.

#include <QAbstractButton>
#include <QLineEdit>
#include <QtTest>

#include "app/GuiTestSupport.h"
#include "support/FramedMessages.h"
#include "support/RecordingUi.h"
#include "tools/CommandMenuDlg.h"

namespace {

QLineEdit* Edit(CCommandMenuDlg& dlg, int id)
{
    return qobject_cast<QLineEdit*>(dlg.GetDlgItem(id));
}

void Click(CCommandMenuDlg& dlg, int id)
{
    QTest::mouseClick(qobject_cast<QAbstractButton*>(dlg.GetDlgItem(id)), Qt::LeftButton);
}

}  // namespace

class CommandMenuDlgTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { UseTemporaryProfile(); }

    void pagesRowsAndTheFramesOnTheLine()
    {
        FakeCameras cameras;
        RecordingUi ui;
        QCOMPARE(theCameraData.OpenComPort(1, 9600), 0);
        FakeLine& line = *cameras.platform.Line(1);
        line.ClearEvents();

        std::unique_ptr<QDialog> made(MakeCommandMenuDlg(theCameraData, nullptr));
        auto& dlg = static_cast<CCommandMenuDlg&>(*made);
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Command Menu"));
        // Opening sends the release message and starts from TG, page 00-1F, FPGA.
        QCOMPARE(FramedMessages(line.HostBytes()), std::vector<std::string>{"46AC77899D0B39"});
        for (int id : {IDC_CM_AREA_TG, IDC_CM_PAGE_FIRST, IDC_CM_MODE_FPGA}) {
            QVERIFY(qobject_cast<QAbstractButton*>(dlg.GetDlgItem(id))->isChecked());
        }
        QCOMPARE(Edit(dlg, IDC_CM_ADDRESS_FIRST + 31)->text(), QStringLiteral("1F"));
        QCOMPARE(Edit(dlg, IDC_CM_DATA_FIRST + 31)->text(), QStringLiteral("00"));

        // The common area ends at 7E: on page 60-7F the last row is empty.
        Click(dlg, IDC_CM_AREA_COMMON);
        Click(dlg, IDC_CM_PAGE_FIRST + 3);
        QCOMPARE(Edit(dlg, IDC_CM_ADDRESS_FIRST + 30)->text(), QStringLiteral("7E"));
        QCOMPARE(Edit(dlg, IDC_CM_DATA_FIRST + 30)->text(), QStringLiteral("0000"));
        QCOMPARE(Edit(dlg, IDC_CM_ADDRESS_FIRST + 31)->text(), QString());

        // A row written and read back as an operator types it: letters become capitals.
        line.ClearEvents();
        Click(dlg, IDC_CM_MODE_EEPROM);
        Click(dlg, IDC_CM_AREA_DSP);
        Click(dlg, IDC_CM_PAGE_FIRST + 1);
        QLineEdit* data = Edit(dlg, IDC_CM_DATA_FIRST + 28);
        QCOMPARE(Edit(dlg, IDC_CM_ADDRESS_FIRST + 28)->text(), QStringLiteral("3C"));
        data->clear();
        QTest::keyClicks(data, QStringLiteral("a5"));
        QCOMPARE(data->text(), QStringLiteral("A5"));
        Click(dlg, IDC_CM_WRITE_FIRST + 28);
        data->clear();
        Click(dlg, IDC_CM_READ_FIRST + 28);
        QCOMPARE(data->text(), QStringLiteral("A5"));
        QCOMPARE(FramedMessages(line.HostBytes()),
                 (std::vector<std::string>{"01FF023CA50000", "01FF823C000000"}));

        // Refused texts: one message each, nothing sent.
        line.ClearEvents();
        data->setText(QStringLiteral("A"));
        Click(dlg, IDC_CM_WRITE_FIRST + 28);
        Click(dlg, IDC_CM_AREA_INFO);
        Click(dlg, IDC_CM_PAGE_FIRST + 4);  // 80-9F: beyond the INFO area, every row empty
        Click(dlg, IDC_CM_WRITE_ALL);
        QVERIFY(line.HostBytes().empty());
        QCOMPARE(ui.boxes.size(), size_t{2});
        QCOMPARE(ui.boxes[0].text, std::string("データの入力が不正です。"));
        QCOMPARE(ui.boxes[1].text, std::string("アドレスの入力が不正です。"));

        // Enter ends the window as Esc does: it is hidden.
        QTest::keyClick(&dlg, Qt::Key_Return);
        QVERIFY(!dlg.isVisible());
    }

    // Every control is named in English for assistive technology, and the window fits a
    // 1366 x 768 screen.
    void namedAndSmallEnough()
    {
        FakeCameras cameras;
        RecordingUi ui;
        std::unique_ptr<QDialog> made(MakeCommandMenuDlg(theCameraData, nullptr));
        auto& dlg = static_cast<CCommandMenuDlg&>(*made);
        QCOMPARE(dlg.GetDlgItem(IDC_CM_AREA_COMMON)->accessibleName(),
                 QStringLiteral("Area: common"));
        QCOMPARE(dlg.GetDlgItem(IDC_CM_PAGE_FIRST)->accessibleName(), QStringLiteral("Page 00-1F"));
        QCOMPARE(dlg.GetDlgItem(IDC_CM_READ_ALL)->accessibleName(),
                 QStringLiteral("Read all rows"));
        QCOMPARE(dlg.GetDlgItem(IDC_CM_WRITE_FIRST + 3)->accessibleName(),
                 QStringLiteral("Write row 3"));
        QVERIFY(dlg.width() <= 1366 && dlg.height() <= 700);
#ifdef VELANCAM_SCREENSHOT_DIR
        dlg.show();
        dlg.grab().save(QStringLiteral(VELANCAM_SCREENSHOT_DIR "/command-menu.png"));
#endif
    }
};

QTEST_MAIN(CommandMenuDlgTest)
#include "CommandMenuDlgTest.moc"
