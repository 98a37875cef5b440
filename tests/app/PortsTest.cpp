// Finding the camera's port: the mapping window over a fake list of devices, the profile it
// writes, the labels beside the COM buttons of both port dialogs, the environment's say over
// the profile, and the reason under the error text when a port does not open.

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QtTest>
#include <cstdlib>
#include <memory>

#include "GuiTestSupport.h"
#include "app/CommSelectDlg.h"
#include "app/PortDiscovery.h"
#include "app/PortsDlg.h"
#include "app/Profile.h"
#include "app/SerialPortDlg.h"

namespace {

// Devices as a discovery would report them.
class FakeDiscovery : public CPortDiscovery {
public:
    std::vector<SerialPortEntry> ListPorts() override
    {
        ++calls;
        return ports;
    }
    std::vector<SerialPortEntry> ports;
    int calls = 0;
};

QString Text(QTableWidget* t, int row, int column)
{
    QTableWidgetItem* item = t->item(row, column);
    return item != nullptr ? item->text() : QString();
}

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

// The profile's entry as the file holds it, read past the program's own functions.
QString ProfileValue(int port)
{
    QSettings profile(QStringLiteral("Norvik Inc."), QStringLiteral(" VELANCAM-SX"));
    return profile.value(QStringLiteral("Ports/COM%1").arg(port)).toString();
}

void ClearPortEntries()
{
    QSettings profile(QStringLiteral("Norvik Inc."), QStringLiteral(" VELANCAM-SX"));
    profile.remove(QStringLiteral("Ports"));
    profile.sync();
}

void SelectRow(QTableWidget* t, int row)
{
    t->setFocus();
    t->selectRow(row);
}

}  // namespace

class PortsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { UseTemporaryProfile(); }

    // Two adapters that exist as files: one with a stable by-id name, one without.
    void init()
    {
        ClearPortEntries();
        for (int port = COM_PORT_FIRST; port <= COM_PORT_LAST; ++port) {
            qunsetenv(ComPortVariable(port).c_str());
        }
        QVERIFY(m_dir.isValid());
        QDir(m_dir.path()).mkpath(QStringLiteral("dev"));
        QDir(m_dir.path()).mkpath(QStringLiteral("by-id"));
        for (const char* name : {"dev/ttyFAKE0", "dev/ttyFAKE1"}) {
            QFile f(m_dir.filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        m_byId = m_dir.filePath(QStringLiteral("by-id/usb-Acme_VelanLink_A1B2-if00-port0"));
        QFile::remove(m_byId);
        QVERIFY(QFile::link(QStringLiteral("../dev/ttyFAKE0"), m_byId));

        m_discovery.ports = {
            {StdPath("dev/ttyFAKE0"), "", "VelanLink USB serial", "Acme", "A1B2", 0x0403, 0x6001},
            {StdPath("dev/ttyFAKE1"), "", "", "", "", -1, -1},
        };
        AttachByIdLinks(m_discovery.ports, StdPath("by-id"));
    }

    void cleanup()
    {
        for (int port = COM_PORT_FIRST; port <= COM_PORT_LAST; ++port) {
            qunsetenv(ComPortVariable(port).c_str());
        }
        ClearPortEntries();
    }

    // The list, an assignment and what it leaves in the profile, a move and a release.
    void assignMoveAndUnassign()
    {
        CPortsDlg window(m_discovery);
        QTableWidget* devices = window.DeviceList();
        QTableWidget* ports = window.PortList();
        QCOMPARE(devices->rowCount(), 2);
        const QString byId = Q(m_discovery.ports[0].byId);
        QVERIFY(byId.endsWith(QStringLiteral("usb-Acme_VelanLink_A1B2-if00-port0")));
        // Sorted by the path kept: the by-id folder comes before dev/.
        QCOMPARE(Text(devices, 0, CPortsDlg::COL_DEVICE), byId);
        QCOMPARE(Text(devices, 0, CPortsDlg::COL_NAME), QStringLiteral("ttyFAKE0"));
        QCOMPARE(Text(devices, 0, CPortsDlg::COL_DESCRIPTION),
                 QStringLiteral("VelanLink USB serial"));
        QCOMPARE(Text(devices, 0, CPortsDlg::COL_MANUFACTURER), QStringLiteral("Acme"));
        QCOMPARE(Text(devices, 0, CPortsDlg::COL_SERIAL), QStringLiteral("A1B2"));
        QCOMPARE(Text(devices, 0, CPortsDlg::COL_USB_ID), QStringLiteral("0403:6001"));
        QCOMPARE(Text(devices, 0, CPortsDlg::COL_COM), QString());
        QCOMPARE(Text(devices, 1, CPortsDlg::COL_DEVICE), Path("dev/ttyFAKE1"));
        QCOMPARE(Text(devices, 1, CPortsDlg::COL_USB_ID), QString());
        QCOMPARE(ports->rowCount(), 10);
        QCOMPARE(Text(ports, 2, CPortsDlg::COL_PATH), QStringLiteral("/dev/ttyS2"));
        QCOMPARE(Text(ports, 2, CPortsDlg::COL_SOURCE), QStringLiteral("default"));
        QVERIFY(!window.AssignButton()->isEnabled());  // no device chosen yet

        // COM 3 gets the adapter, kept by its stable name.
        SelectRow(devices, 0);
        window.PortChoice()->setCurrentIndex(2);
        QVERIFY(window.AssignButton()->isEnabled());
        QTest::mouseClick(window.AssignButton(), Qt::LeftButton);
        QCOMPARE(ProfileValue(3), byId);
        QCOMPARE(Q(GetComPortEntry(3)), byId);
        QCOMPARE(window.StatusLine()->text(), QStringLiteral("COM 3 is now %1.").arg(byId));
        QCOMPARE(Text(ports, 2, CPortsDlg::COL_PATH), byId);
        QCOMPARE(Text(ports, 2, CPortsDlg::COL_SOURCE),
                 QStringLiteral("from the profile's Ports/COM3"));
        QCOMPARE(Text(ports, 2, CPortsDlg::COL_PRESENT), QStringLiteral("present"));
        QCOMPARE(Text(devices, 0, CPortsDlg::COL_COM), QStringLiteral("COM 3"));
        window.grab().save(QStringLiteral(VELANCAM_SCREENSHOT_DIR "/velancam-ports.png"));

        // Choosing the device again offers its port; COM 5 takes it from COM 3.
        SelectRow(devices, 1);
        SelectRow(devices, 0);
        QCOMPARE(window.PortChoice()->currentText(), QStringLiteral("COM 3"));
        window.PortChoice()->setCurrentIndex(4);
        QTest::mouseClick(window.AssignButton(), Qt::LeftButton);
        QCOMPARE(ProfileValue(5), byId);
        QCOMPARE(ProfileValue(3), QString());
        QCOMPARE(window.StatusLine()->text(),
                 QStringLiteral("COM 5 is now %1 (no longer COM 3).").arg(byId));
        QCOMPARE(Text(devices, 0, CPortsDlg::COL_COM), QStringLiteral("COM 5"));
        QCOMPARE(Text(ports, 2, CPortsDlg::COL_PATH), QStringLiteral("/dev/ttyS2"));

        // Only a port with a profile entry can be released.
        SelectRow(ports, 2);
        QVERIFY(!window.UnassignButton()->isEnabled());
        SelectRow(ports, 4);
        QVERIFY(window.UnassignButton()->isEnabled());
        QTest::mouseClick(window.UnassignButton(), Qt::LeftButton);
        QCOMPARE(ProfileValue(5), QString());
        QCOMPARE(window.StatusLine()->text(),
                 QStringLiteral("COM 5 is back to its default, /dev/ttyS4."));
        QCOMPARE(Text(devices, 0, CPortsDlg::COL_COM), QString());

        // A device without a stable name is kept by its device path.
        QVERIFY(window.Assign(1, 10));
        QCOMPARE(ProfileValue(10), Path("dev/ttyFAKE1"));
    }

    // The environment wins over the profile: the window says so, and an assignment made
    // meanwhile says it waits for the variable to go.
    void environmentOverridesTheProfile()
    {
        QString error;
        QVERIFY(WriteComPortEntries({{3, m_discovery.ports[0].byId}}, error));
        qputenv("VELANCAM_COM3", Path("dev/ttyFAKE1").toLocal8Bit());

        CPortsDlg window(m_discovery);
        QTableWidget* ports = window.PortList();
        QCOMPARE(Text(ports, 2, CPortsDlg::COL_PATH), Path("dev/ttyFAKE1"));
        QCOMPARE(Text(ports, 2, CPortsDlg::COL_SOURCE), QStringLiteral("set by VELANCAM_COM3"));
        QVERIFY(ports->item(2, CPortsDlg::COL_SOURCE)->toolTip().contains(Q(m_discovery.ports[0].byId)));
        QCOMPARE(Text(window.DeviceList(), 0, CPortsDlg::COL_COM), QString());
        QCOMPARE(Text(window.DeviceList(), 1, CPortsDlg::COL_COM),
                 QStringLiteral("COM 3 (set by VELANCAM_COM3)"));

        QVERIFY(window.Assign(1, 3));
        QCOMPARE(ProfileValue(3), Path("dev/ttyFAKE1"));
        QCOMPARE(window.StatusLine()->text(),
                 QStringLiteral("COM 3 is now %1. VELANCAM_COM3 is set, so COM 3 stays %1 while "
                                "it is.")
                     .arg(Path("dev/ttyFAKE1")));

        // The connection dialog's label and its description tell the same.
        CCommSelectDlg dlg;
        QCOMPARE(dlg.GetPortLabel(3)->text(), QStringLiteral("ttyFAKE1"));
        QVERIFY(dlg.GetPortLabel(3)->toolTip().contains(QStringLiteral("set by VELANCAM_COM3")));
    }

    // Nothing found, and texts a device chose for itself that must not reach the screen raw.
    void emptyAndHostileLists()
    {
        FakeDiscovery none;
        CPortsDlg empty(none);
        QCOMPARE(empty.DeviceList()->rowCount(), 0);
        QCOMPARE(empty.StatusLine()->text(), QStringLiteral("No serial devices found."));
        QVERIFY(!empty.AssignButton()->isEnabled());
        QVERIFY(!empty.Assign(0, 3));  // nothing to assign: nothing written
        QCOMPARE(ProfileValue(3), QString());

        FakeDiscovery hostile;
        hostile.ports = {{"/dev/ttyUSB7", "", "Cam\x1b[2J\r\nCOM 1: /dev/ttyS0", "<b>Acme</b>",
                          "\x07", 0x1234, 0xABCD}};
        CPortsDlg window(hostile);
        const QString description = Text(window.DeviceList(), 0, CPortsDlg::COL_DESCRIPTION);
        QCOMPARE(description, QStringLiteral("Cam\\x1B[2J\\x0D\\x0ACOM 1: /dev/ttyS0"));
        QCOMPARE(Text(window.DeviceList(), 0, CPortsDlg::COL_MANUFACTURER),
                 QStringLiteral("<b>Acme</b>"));
        QCOMPARE(Text(window.DeviceList(), 0, CPortsDlg::COL_SERIAL), QStringLiteral("\\x07"));
        QCOMPARE(Text(window.DeviceList(), 0, CPortsDlg::COL_USB_ID), QStringLiteral("1234:abcd"));
        QCOMPARE(window.StatusLine()->textFormat(), Qt::PlainText);

        // A profile entry edited by hand into something that names no device.
        QSettings profile(QStringLiteral("Norvik Inc."), QStringLiteral(" VELANCAM-SX"));
        profile.setValue(QStringLiteral("Ports/COM4"), QStringLiteral("ttyUSB0\n"));
        profile.sync();
        window.Refresh();
        QCOMPARE(Text(window.PortList(), 3, CPortsDlg::COL_PATH), QStringLiteral("ttyUSB0\\x0A"));
        QCOMPARE(Text(window.PortList(), 3, CPortsDlg::COL_PRESENT), QStringLiteral("refused"));
        CCommSelectDlg dlg;
        QCOMPARE(dlg.GetPortLabel(4)->text(), QStringLiteral("refused"));
        QCOMPARE(dlg.GetPortLabel(4)->textFormat(), Qt::PlainText);
    }

    // A profile that cannot be written: the operator is told, and the refused change neither
    // takes the old entry with it nor waits to be written later.
    void profileThatCannotBeWritten()
    {
        QString error;
        QVERIFY(WriteComPortEntries({{2, "/dev/ttyUSB1"}}, error));
        const QString folder = QFileInfo(ProfilePath()).absolutePath();
        const QString aside = folder + QStringLiteral(".aside");
        QVERIFY(QDir().rename(folder, aside));
        // A file where the profile's folder should be; taken away whatever the checks find.
        const std::shared_ptr<void> restore(nullptr, [&](void*) {
            QFile::remove(folder);
            QDir().rename(aside, folder);
        });
        {
            QFile blocker(folder);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }

        CPortsDlg window(m_discovery);
        ModalAnswers answers;
        answers.Box(QMessageBox::Ok);
        QVERIFY(!window.Assign(0, 2));
        QCOMPARE(answers.Missed(), 0);
        QCOMPARE(answers.texts,
                 QStringList{QStringLiteral("The profile could not be written: %1").arg(ProfilePath())});
        QCOMPARE(answers.icons, QList<QMessageBox::Icon>{QMessageBox::Critical});
        QCOMPARE(window.StatusLine()->text(), answers.texts.value(0));

        QVERIFY(QFile::remove(folder));
        QVERIFY(QDir().rename(aside, folder));
        // Another write to the profile carries nothing of the refused change with it.
        WriteProfileInt(QStringLiteral("Settings"), QStringLiteral("COM Port"), 2);
        QCOMPARE(ProfileValue(2), QStringLiteral("/dev/ttyUSB1"));
    }

    // The connection dialog: the labels beside its COM buttons, its Ports... button (Alt+P)
    // with the labels following what the window did, and captions for assistive technology.
    void connectionDialogLabels()
    {
        qputenv("VELANCAM_COM4", QByteArrayLiteral("/nonexistent/velancam-tty"));
        CCommSelectDlg dlg;
        dlg.SetPortDiscovery(&m_discovery);
        QCOMPARE(dlg.GetPortLabel(4)->text(), QStringLiteral("not present"));
        QVERIFY(dlg.GetPortLabel(4)->toolTip().contains(
            QStringLiteral("COM 4: /nonexistent/velancam-tty (set by VELANCAM_COM4)")));
        QCOMPARE(dlg.GetDlgItem(Dlg::IDC_COM1 + 3)->accessibleDescription(),
                 dlg.GetPortLabel(4)->toolTip());
        QCOMPARE(dlg.GetDlgItem(Dlg::IDC_OPEN_PORT_GROUP)->accessibleName(),
                 QStringLiteral("Open Port"));
        QCOMPARE(dlg.GetDlgItem(Dlg::IDC_BOARD_MAKER_GROUP)->accessibleName(),
                 QStringLiteral("Select Board Maker"));
        QCOMPARE(static_cast<QPushButton*>(dlg.GetDlgItem(Dlg::IDC_PORTS))->text(),
                 QStringLiteral("&Ports..."));

        ModalAnswers answers;
        answers.When<CPortsDlg>([&](CPortsDlg& window) {
            QCOMPARE(window.DeviceList()->rowCount(), 2);
            QVERIFY(window.Assign(0, 3));
            window.reject();
        });
        const int result = RunModal(dlg, [&] {
            // A mnemonic presses its button the way a click looks: a moment later.
            QTest::keyClick(&dlg, Qt::Key_P, Qt::AltModifier);
            QTRY_COMPARE(dlg.GetPortLabel(3)->text(), QStringLiteral("ttyFAKE0"));
            QVERIFY(dlg.GetPortLabel(3)->toolTip().contains(Q(m_discovery.ports[0].byId)));
            QVERIFY(dlg.GetPortLabel(3)->toolTip().contains(
                QStringLiteral("from the profile's Ports/COM3")));
            // The mapping window changes where ports lead, not which button is down.
            QVERIFY(static_cast<QPushButton*>(dlg.GetDlgItem(Dlg::IDC_COM1))->isChecked());
            dlg.grab().save(QStringLiteral(VELANCAM_SCREENSHOT_DIR "/velancam-connection-ports.png"));
            static_cast<QPushButton*>(dlg.GetDlgItem(Dlg::IDC_OPEN))->click();
        });
        QCOMPARE(answers.Missed(), 0);
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(dlg.GetRadioIndex(), 0);

        // The window's change reaches the serial layer's mapping too.
        UseProfileForComPorts(true);
        QCOMPARE(Q(ComPortDevicePath(3)), Q(m_discovery.ports[0].byId));
        UseProfileForComPorts(false);
    }

    void serialPortDialogLabels()
    {
        QString error;
        QVERIFY(WriteComPortEntries({{2, m_discovery.ports[0].byId}}, error));
        qputenv("VELANCAM_COM1", QByteArrayLiteral("/nonexistent/velancam-tty"));
        CSerialPortDlg dlg;
        dlg.SetPortDiscovery(&m_discovery);
        QCOMPARE(dlg.GetPortLabel(1)->text(), QStringLiteral("not present"));
        QCOMPARE(dlg.GetPortLabel(2)->text(), QStringLiteral("ttyFAKE0"));
        QVERIFY(dlg.GetPortLabel(2)->accessibleDescription().contains(
            QStringLiteral("from the profile's Ports/COM2")));

        ModalAnswers answers;
        answers.When<CPortsDlg>([&](CPortsDlg& window) {
            QVERIFY(window.Assign(1, 1));  // saved, though the variable still wins for COM1
            window.reject();
        });
        RunModal(dlg, [&] {
            QTest::mouseClick(static_cast<QPushButton*>(dlg.GetDlgItem(CSerialPortDlg::IDC_PORTS)),
                              Qt::LeftButton);
            QCOMPARE(dlg.GetPortLabel(1)->text(), QStringLiteral("not present"));
            qunsetenv("VELANCAM_COM1");
            QTRY_COMPARE(dlg.GetPortLabel(1)->text(), QStringLiteral("ttyFAKE1"));
            dlg.reject();
        });
        QCOMPARE(answers.Missed(), 0);
    }

    // A port that does not open at start-up: the specified text, the reason under it.
    void openFailureShowsItsReason()
    {
        qputenv("VELANCAM_COM4", QByteArrayLiteral("/nonexistent/velancam-tty"));
        ResetCameraData();
        QString text;
        QString detail;
        ModalAnswers answers;
        answers.When<QMessageBox>([&](QMessageBox& box) {
            text = box.text();
            detail = box.informativeText();
            box.button(QMessageBox::Ok)->click();
        });
        auto app = StartApp(QStringLiteral("velancam"), {Dlg::IDC_COM1 + 3});
        QCOMPARE(answers.Missed(), 0);
        QCOMPARE(text, QStringLiteral("ERROR - Can not open communciation port."));
        QCOMPARE(detail, QStringLiteral("COM 4: /nonexistent/velancam-tty (set by VELANCAM_COM4)\n"
                                        "No such device: nothing is there. Is the serial adapter "
                                        "plugged in?"));
        app.reset();
        ResetCameraData();
    }

    void detailIsPlainText()
    {
        ModalAnswers answers;
        Qt::TextFormat format = Qt::RichText;
        QString shown;
        answers.When<QMessageBox>([&](QMessageBox& box) {
            auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
            if (label != nullptr) {
                format = label->textFormat();
                shown = label->text();
            }
            box.button(QMessageBox::Ok)->click();
        });
        ShowMessageBox(nullptr, QStringLiteral("ERROR - Can not open communciation port."),
                       QStringLiteral(" VELANCAM-SX"), CUserInterface::Icon::Stop,
                       CUserInterface::Buttons::Ok,
                       QStringLiteral("COM 3: <img src=x> (from the profile's Ports/COM3)"));
        QCOMPARE(answers.Missed(), 0);
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(shown, QStringLiteral("COM 3: <img src=x> (from the profile's Ports/COM3)"));
    }

private:
    using Dlg = CCommSelectDlg;

    QString Path(const char* relative) const
    {
        return m_dir.filePath(QString::fromLatin1(relative));
    }
    std::string StdPath(const char* relative) const { return Path(relative).toStdString(); }

    QTemporaryDir m_dir;
    QString m_byId;
    FakeDiscovery m_discovery;
};

QTEST_MAIN(PortsTest)
#include "PortsTest.moc"
